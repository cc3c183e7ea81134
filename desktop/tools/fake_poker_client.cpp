// fake_poker_client: a stand-in for the PokerStars client in the desktop tests. It opens one
// window of class "PokerStars.exe" per pair of arguments GEOMETRY TITLE (GEOMETRY as
// WIDTHxHEIGHT+X+Y, or WIDTHxHEIGHT+X+Y@CLASS for a window of another program's class; an empty
// TITLE sets no name), prints "window N ID" for each (N counts from
// 0, ID is the X window id in decimal) and then "ready" once all are mapped. It then reads
// commands on standard input, one a line, and answers each with "ok" once the X server has
// taken it:
//   resize N W H | move N X Y | close N | title N TEXT | activate N
// Every button press on a window prints "click N X Y" (window coordinates). Standard output is
// flushed after every line. It exits at the end of standard input.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

Display* display;
std::vector<Window> windows;

void say(const std::string& line) { std::cout << line << '\n' << std::flush; }

void set_title(Window w, const std::string& title) {
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, w, net_wm_name, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  XChangeProperty(display, w, XA_WM_NAME, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
}

Window open_window(int x, int y, unsigned width, unsigned height, const std::string& title,
                   const std::string& cls) {
  Window root = DefaultRootWindow(display);
  Window w = XCreateSimpleWindow(display, root, x, y, width, height, 0, 0,
                                 WhitePixel(display, DefaultScreen(display)));
  std::string name = cls;
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  XClassHint class_hint{name.data(), const_cast<char*>(cls.c_str())};
  XSetClassHint(display, w, &class_hint);
  XSizeHints size_hints{};
  size_hints.flags = USPosition | USSize;
  size_hints.x = x;
  size_hints.y = y;
  size_hints.width = int(width);
  size_hints.height = int(height);
  XSetWMNormalHints(display, w, &size_hints);
  if (!title.empty()) set_title(w, title);
  XSelectInput(display, w, ButtonPressMask | StructureNotifyMask);
  XMapWindow(display, w);
  return w;
}

void activate(Window w) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager, as xdotool's windowactivate
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

// Carries out one command line; false when it is not understood.
bool run(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  size_t n = 0;
  if (!(in >> verb >> n) || n >= windows.size()) return false;
  Window w = windows[n];
  if (verb == "resize" || verb == "move") {
    int a = 0, b = 0;
    if (!(in >> a >> b)) return false;
    if (verb == "resize") {
      XResizeWindow(display, w, unsigned(a), unsigned(b));
    } else {
      XMoveWindow(display, w, a, b);
    }
  } else if (verb == "close") {
    XDestroyWindow(display, w);
  } else if (verb == "title") {
    std::string text;
    std::getline(in >> std::ws, text);
    set_title(w, text);
  } else if (verb == "activate") {
    activate(w);
  } else {
    return false;
  }
  XSync(display, False);
  return true;
}

void drain_events() {
  while (XPending(display)) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != ButtonPress) continue;
    for (size_t i = 0; i < windows.size(); ++i) {
      if (windows[i] == event.xbutton.window) {
        say("click " + std::to_string(i) + " " + std::to_string(event.xbutton.x) + " " +
            std::to_string(event.xbutton.y));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::cerr << "usage: fake_poker_client WIDTHxHEIGHT+X+Y TITLE [GEOMETRY TITLE]...\n";
    return 2;
  }
  display = XOpenDisplay(nullptr);
  if (!display) {
    std::cerr << "fake_poker_client: cannot open the display\n";
    return 1;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    unsigned width = 0, height = 0;
    int x = 0, y = 0;
    if (std::sscanf(argv[i], "%ux%u+%d+%d", &width, &height, &x, &y) != 4) {
      std::cerr << "fake_poker_client: bad geometry " << argv[i] << '\n';
      return 2;
    }
    const char* at = std::strchr(argv[i], '@');
    windows.push_back(
        open_window(x, y, width, height, argv[i + 1], at ? at + 1 : "PokerStars.exe"));
    say("window " + std::to_string(windows.size() - 1) + " " + std::to_string(windows.back()));
  }
  // Ready once every window has been mapped (by the window manager, when there is one).
  size_t mapped = 0;
  while (mapped < windows.size()) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) ++mapped;
  }
  say("ready");

  std::string pending;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    drain_events();
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buffer[4096];
      ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) break;
      pending.append(buffer, size_t(got));
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        say(run(line) ? "ok" : "error " + line);
      }
    }
  }
  XCloseDisplay(display);
  return 0;
}

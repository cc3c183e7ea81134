#include "x11/x11_platform.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <unordered_map>
#include <utility>

#include "core/table_detection.h"

namespace feltwise::desktop {
namespace {

// Errors counted by count_error while an ErrorTrap is in scope (UI thread only).
int g_trapped_errors = 0;

int count_error(Display*, XErrorEvent*) {
  ++g_trapped_errors;
  return 0;
}

// While in scope, X errors are counted instead of ending the process, so a window that
// vanishes between two requests makes those requests fail and nothing more.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    g_trapped_errors = 0;
    previous_ = XSetErrorHandler(count_error);
  }
  ~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Whether an error arrived since the trap began or since the last call.
  bool failed() { return std::exchange(g_trapped_errors, 0) > 0; }

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*);
};

// A property read whole, freed with its owner.
struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  ~Property() {
    if (data) XFree(data);
  }
};

bool read_property(Display* d, Window w, Atom name, Property& p) {
  unsigned long after = 0;
  return XGetWindowProperty(d, w, name, 0, ~0L >> 1, False, AnyPropertyType, &p.type, &p.format,
                            &p.count, &after, &p.data) == Success &&
         p.data != nullptr;
}

// A property of window ids (format 32; Xlib hands each as a long).
std::vector<Window> window_ids(Display* d, Window w, Atom name) {
  Property p;
  if (!read_property(d, w, name, p) || p.type != XA_WINDOW || p.format != 32) return {};
  const long* ids = reinterpret_cast<const long*>(p.data);
  return std::vector<Window>(ids, ids + p.count);
}

std::string latin1_to_utf8(const unsigned char* text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = text[i];
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

X11Platform::X11Platform(Display* display, Window overlay, double scale)
    : display_(display),
      root_(DefaultRootWindow(display)),
      overlay_(overlay),
      scale_(scale),
      client_list_stacking_(XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False)),
      active_window_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
      net_wm_name_(XInternAtom(display, "_NET_WM_NAME", False)),
      utf8_string_(XInternAtom(display, "UTF8_STRING", False)) {}

std::optional<std::string> X11Platform::window_class(Window w) {
  XClassHint hint{};
  if (!XGetClassHint(display_, w, &hint)) return std::nullopt;
  std::string cls = hint.res_class ? hint.res_class : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return cls;
}

std::string X11Platform::window_title(Window w) {
  {
    Property p;
    if (read_property(display_, w, net_wm_name_, p) && p.type == utf8_string_ && p.format == 8) {
      return std::string(reinterpret_cast<const char*>(p.data), p.count);
    }
  }
  XTextProperty text{};
  if (!XGetWMName(display_, w, &text) || !text.value) return "";
  std::string title;
  if (text.encoding == XA_STRING) {
    title = latin1_to_utf8(text.value, text.nitems);
  } else if (text.encoding == utf8_string_) {
    title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
  } else {
    char** list = nullptr;
    int n = 0;
    if (Xutf8TextPropertyToTextList(display_, &text, &list, &n) >= Success && list) {
      for (int i = 0; i < n; ++i) title += list[i];
      XFreeStringList(list);
    }
  }
  XFree(text.value);
  return title;
}

std::optional<Rect> X11Platform::mapped_bounds(Window w) {
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(display_, w, &attrs) || attrs.map_state != IsViewable) {
    return std::nullopt;
  }
  int x = 0, y = 0;
  Window child;
  // As xdotool's xdo_get_window_location: the client's origin translated to the root.
  if (!XTranslateCoordinates(display_, w, attrs.root, 0, 0, &x, &y, &child)) return std::nullopt;
  return Rect{x / scale_, y / scale_, attrs.width / scale_, attrs.height / scale_};
}

std::vector<WindowInfo> X11Platform::windows() {
  ErrorTrap trap(display_);
  std::vector<Window> stack = window_ids(display_, root_, client_list_stacking_);
  std::vector<WindowInfo> list;
  list.reserve(stack.size());
  // The property lists bottom to top.
  std::unordered_map<Window, std::string> classes;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    // A window's class is set before it is first mapped and kept: it is asked once per window.
    auto known = classes_.find(*it);
    std::string cls;
    if (known != classes_.end()) {
      cls = known->second;
    } else {
      std::optional<std::string> read = window_class(*it);
      if (trap.failed()) continue;
      cls = read.value_or("");
    }
    classes.emplace(*it, cls);
    if (!is_poker_name(cls)) {
      // No rule reads the title or bounds of another program's window: three round trips
      // to the X server saved per window and tick.
      list.push_back({std::move(cls), std::nullopt, std::nullopt});
      continue;
    }
    std::optional<Rect> bounds = mapped_bounds(*it);
    if (!bounds) {
      trap.failed();
      continue;
    }
    std::string title = window_title(*it);
    if (trap.failed()) continue;
    list.push_back({std::move(cls), std::move(title), bounds});
  }
  classes_ = std::move(classes);  // windows gone from the list are forgotten
  return list;
}

std::optional<std::string> X11Platform::frontmost_app() {
  ErrorTrap trap(display_);
  std::vector<Window> active = window_ids(display_, root_, active_window_);
  if (active.empty() || active[0] == None) return std::nullopt;
  if (overlay_ != 0 && active[0] == overlay_) return std::string(kOwnAppName);
  if (auto known = classes_.find(active[0]); known != classes_.end()) return known->second;
  std::optional<std::string> cls = window_class(active[0]);
  if (trap.failed()) return std::nullopt;
  return cls;
}

std::optional<Point> X11Platform::pointer() {
  Window root, child;
  int root_x, root_y, x, y;
  unsigned int mask;
  if (!XQueryPointer(display_, root_, &root, &child, &root_x, &root_y, &x, &y, &mask)) {
    return std::nullopt;
  }
  return Point{root_x / scale_, root_y / scale_};
}

void X11Platform::show_overlay() {
  if (!overlay_) return;
  ErrorTrap trap(display_);
  XMapRaised(display_, overlay_);
}

void X11Platform::hide_overlay() {
  if (!overlay_) return;
  ErrorTrap trap(display_);
  XWithdrawWindow(display_, overlay_, DefaultScreen(display_));
}

bool X11Platform::overlay_visible() {
  if (!overlay_) return false;
  ErrorTrap trap(display_);
  XWindowAttributes attrs;
  return XGetWindowAttributes(display_, overlay_, &attrs) && attrs.map_state == IsViewable;
}

void X11Platform::set_click_through(bool through) {
  if (!overlay_) return;
  ErrorTrap trap(display_);
  if (through) {
    XShapeCombineRectangles(display_, overlay_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  } else {
    XShapeCombineMask(display_, overlay_, ShapeInput, 0, 0, None, ShapeSet);
  }
}

void X11Platform::set_accepts_focus(bool accept) {
  if (!overlay_) return;
  ErrorTrap trap(display_);
  XWMHints* hints = XGetWMHints(display_, overlay_);
  if (!hints) hints = XAllocWMHints();
  if (!hints) return;
  hints->flags |= InputHint;
  hints->input = accept ? True : False;
  XSetWMHints(display_, overlay_, hints);
  XFree(hints);
  if (!accept) return;
  // Asks the window manager to activate it, as xdotool's windowactivate (source: a pager).
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display_;
  event.xclient.window = overlay_;
  event.xclient.message_type = active_window_;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, root_, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

}  // namespace feltwise::desktop

// The listeners of a port: the /proc/net/tcp parser, the walk over a proc tree, and which
// executables count as our server. free_port against real processes is in supervisor_test.
#include "core/listeners.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace feltwise::desktop {
namespace {

namespace fs = std::filesystem;

// Every table starts with this header line, so the parser must skip it.
constexpr std::string_view kTcpHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

// Port 8765 is 0x223D.
TEST(ListeningInodes, KeepsOnlyListenersOfThePort) {
  struct Case {
    const char* name;
    std::string lines;
    std::vector<uint64_t> inodes;
  };
  // Only rows in state 0A with local port 223D count. Established (01) and time-wait (06) rows on
  // the port are ignored, and so is a match on the remote port. A row that is too short, has a
  // non-hex port or has a non-numeric inode in the tenth field is skipped rather than failing the
  // parse. The last case shows that a final row without a line end still parses, and that two
  // listeners yield both inodes in table order.
  const std::vector<Case> cases = {
      {"v4 listener on 127.0.0.1",
       "   0: 0100007F:223D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        "
       "0 41234 1 0000000000000000 100 0 0 10 0\n",
       {41234}},
      {"v4 listener on every address",
       "   1: 00000000:223D 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        "
       "0 777 1 0000000000000000 100 0 0 10 0\n",
       {777}},
      {"v6 listener on ::1",
       "   0: 00000000000000000000000001000000:223D 00000000000000000000000000000000:0000 0A "
       "00000000:00000000 00:00000000 00000000  1000        0 9001 1 0000000000000000 100 0 0 10 "
       "0\n",
       {9001}},
      {"established connection and time-wait on the port",
       "   2: 0100007F:223D 0100007F:D4F2 01 00000000:00000000 00:00000000 00000000  1000        "
       "0 5555 1 0000000000000000 20 4 30 10 -1\n"
       "   3: 0100007F:223D 0100007F:D4F4 06 00000000:00000000 03:000016E1 00000000     0        "
       "0 0 3 0000000000000000\n",
       {}},
      {"listener on another port, the port only as a remote one",
       "   4: 0100007F:223E 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        "
       "0 6666 1 0000000000000000 100 0 0 10 0\n"
       "   5: 0100007F:9C40 0100007F:223D 01 00000000:00000000 00:00000000 00000000  1000        "
       "0 6667 1 0000000000000000 20 4 30 10 -1\n",
       {}},
      {"short and garbled lines",
       "   6: 0100007F:223D 00000000:0000 0A\n"
       "   7: 0100007F:ZZZZ 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 0 1 1\n"
       "   8: 0100007F:223D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 0 x1 1\n",
       {}},
      {"two listeners (SO_REUSEPORT), no final line end",
       "   9: 0100007F:223D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        "
       "0 11 1 0000000000000000 100 0 0 10 0\n"
       "  10: 0100007F:223D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        "
       "0 12 1 0000000000000000 100 0 0 10 0",
       {11, 12}},
  };
  for (const Case& c : cases) {
    // The header is put in front of every case's rows.
    EXPECT_EQ(listening_inodes(std::string(kTcpHeader) + c.lines, 8765), c.inodes) << c.name;
  }
}

// Only a file named exactly feltwise-server counts, with or without the " (deleted)" suffix the
// kernel shows for an executable replaced on disk. A folder of that name, or a file name with a
// suffix, does not count.
TEST(IsOurServer, NamesTheServerFileOnly) {
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"/opt/feltwise/feltwise-server", true},
      {"/home/u/src/build/bin/feltwise-server (deleted)", true},  // rebuilt since it started
      {"feltwise-server", true},
      {"/opt/feltwise/feltwise-server-old", false},
      {"/opt/feltwise-server/python3", false},
      {"/usr/bin/python3.11", false},
      {"", false},
  };
  for (const auto& [exe, ours] : cases) EXPECT_EQ(is_our_server(exe), ours) << exe;
}

// A proc tree of links and files as the kernel shows them.
class FakeProc {
 public:
  // root_ is the temp folder itself, and net is made up front so table() can write into it.
  FakeProc() : root_(folder_.path()) { fs::create_directories(root_ / "net"); }

  void table(const char* name, std::string_view lines) {
    std::ofstream(root_ / "net" / name) << kTcpHeader << lines;
  }
  // With an empty exe no exe link is made, so reading it fails. Descriptor links are numbered from
  // 3.
  void process(const std::string& pid, const std::string& exe,
               const std::vector<std::string>& fd_links) {
    fs::create_directories(root_ / pid / "fd");
    if (!exe.empty()) fs::create_symlink(exe, root_ / pid / "exe");
    for (size_t i = 0; i < fd_links.size(); ++i)
      fs::create_symlink(fd_links[i], root_ / pid / "fd" / std::to_string(i + 3));
  }
  const fs::path& root() const { return root_; }

 private:
  TempFolder folder_{"listeners_test"};
  fs::path root_;
};

// One listen-state row for a local address and inode; every row gets the same slot number "0:".
std::string listen_line(const char* local, uint64_t inode) {
  return std::string("   0: ") + local +
         " 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 " +
         std::to_string(inode) + " 1 0000000000000000 100 0 0 10 0\n";
}

// Inode 111 belongs to both server processes, so both are listed, and the row for 444 is on port
// 223E. Sockets 999 and 11 are not listeners of this port, and the "self" entry holding 111 is not
// listed. Inode 333 listens, but no descriptor link names it, so it is reported in unseen. The
// expected list is in pid order, and equality requires that order.
TEST(PortListeners, MapsListeningSocketsToTheirProcesses) {
  FakeProc proc;
  proc.table("tcp", listen_line("0100007F:223D", 111) + listen_line("0100007F:223E", 444) +
                        listen_line("0100007F:223D", 333));
  proc.table("tcp6", listen_line("00000000000000000000000001000000:223D", 222));
  // Our server and its forked child sharing the v4 socket; a python on the v6 socket; a
  // process on another port; one with sockets and pipes that do not listen; a folder that is
  // no process.
  proc.process("100", "/opt/feltwise/feltwise-server", {"socket:[111]", "/dev/null"});
  proc.process("101", "/opt/feltwise/feltwise-server", {"socket:[111]"});
  proc.process("2000", "/usr/bin/python3.11", {"pipe:[7]", "socket:[222]"});
  proc.process("300", "/usr/sbin/sshd", {"socket:[444]"});
  proc.process("31", "/usr/bin/bash", {"socket:[999]", "anon_inode:[eventfd]", "socket:[11]"});
  proc.process("self", "/usr/bin/bash", {"socket:[111]"});
  std::vector<uint64_t> unseen;
  const std::vector<Listener> found = port_listeners(proc.root(), 8765, &unseen);
  const std::vector<Listener> expected = {{100, "/opt/feltwise/feltwise-server"},
                                          {101, "/opt/feltwise/feltwise-server"},
                                          {2000, "/usr/bin/python3.11"}};
  EXPECT_EQ(found, expected);
  EXPECT_EQ(unseen, std::vector<uint64_t>{333});  // held by a process we may not look into
}

// An exe link that cannot be read gives an empty path, but the process is still listed.
TEST(PortListeners, ExeThatCannotBeReadIsEmpty) {
  FakeProc proc;
  proc.table("tcp", listen_line("0100007F:223D", 5));
  proc.process("42", "", {"socket:[5]"});
  EXPECT_EQ(port_listeners(proc.root(), 8765), (std::vector<Listener>{{42, ""}}));
}

TEST(PortListeners, NothingWhenNoTableListens) {
  // A missing tcp6 file counts as a table with no rows, not as an error.
  FakeProc proc;  // no tcp6 table at all (IPv6 disabled)
  proc.table("tcp", listen_line("0100007F:1F90", 5));
  proc.process("42", "/opt/feltwise/feltwise-server", {"socket:[5]"});
  // unseen starts non-empty to show the call clears it rather than appending to it.
  std::vector<uint64_t> unseen = {1};
  EXPECT_TRUE(port_listeners(proc.root(), 8765, &unseen).empty());
  EXPECT_TRUE(unseen.empty());
}

}  // namespace
}  // namespace feltwise::desktop

#include "support/SilentNameServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/NetworkNamespace.h"
#include "support/ScratchFolder.h"

namespace otvtest {

bool SilentNameServer::canRun() { return canUnshare({"-m"}); }

std::optional<std::string> SilentNameServer::innerMark() {
  const char* mark = std::getenv(kInnerFlag);
  if (!mark) return std::nullopt;
  return std::string(mark);
}

void SilentNameServer::runCase(const std::string& testCase, double seconds) {
  ScratchFolder folder;
  const auto resolv = folder.write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");
  const auto hosts = folder.write("hosts", "127.0.0.1 localhost healthy.test\n");
  const auto nsswitch = folder.write("nsswitch.conf", "hosts: files dns\n");
  const std::string done = folder.file("done").string();
  const std::string setup =
      "ip link set lo up && ip addr add 192.0.2.1/32 dev lo && ip -6 addr add 2001:db8::1/128 dev lo && "
      "mount --bind " +
      resolv.string() + " /etc/resolv.conf && mount --bind " + hosts.string() + " /etc/hosts && mount --bind " +
      nsswitch.string() + " /etc/nsswitch.conf";
  const auto status = runCaseInNetworkNamespace(testCase, {std::string(kInnerFlag) + "=" + done}, seconds,
                                                {"-m", "--propagation", "private"}, setup);
  const bool finished = std::filesystem::remove(done);
  EXPECT_EQ(status, 0) << "the run inside the namespace failed";
  EXPECT_TRUE(finished) << "the run inside the namespace did not get to its end";
}

SilentNameServer::SilentNameServer() {
  socket_ = socket(AF_INET, SOCK_DGRAM, 0);
  if (socket_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(socket_);
    socket_ = -1;
  }
}

SilentNameServer::~SilentNameServer() {
  if (socket_ >= 0) close(socket_);
}

std::size_t SilentNameServer::openQueries() {
  // A resolver connects its socket to the server: 127.0.0.1:53 is the remote address.
  std::ifstream table("/proc/self/net/udp");
  std::string line;
  std::getline(table, line);
  std::size_t count = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote;
    fields >> slot >> local >> remote;
    if (remote == "0100007F:0035") ++count;
  }
  return count;
}

std::size_t SilentNameServer::threadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

}  // namespace otvtest

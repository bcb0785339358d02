// The relay server (tools/gasd) as a child process of a test: started on
// free ports (port 0, read back from its ports file), told to quit and
// waited for at the end, so parallel tests never share a port.
//
//   testsupport::RelayProcess relay({"--lockstep", "--members", "2"});
//   ASSERT_TRUE(relay.Ready());
//   ... connect to relay.Port(); relay.Control("loss 50");
#pragma once

#include "TestFiles.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Forks and executes the relay with its output sent to a log file, then polls the ports file until
// both port numbers can be read. Control opens a new loopback connection for each line, and the
// destructor uses it to ask for the end before it resorts to a kill. A failed start does not
// throw: the ports stay 0, so a test checks Ready before it connects.
class RelayProcess {
public:
    explicit RelayProcess(const std::vector<std::string>& args)
    {
        std::string ports = m_Dir.Path("ports");
        std::vector<std::string> all{ToolPath("gasd"), "--ports-file", ports, "--max-seconds", "300"};
        all.insert(all.end(), args.begin(), args.end());
        std::string log = m_Dir.Path("gasd.log");
        m_Pid = fork();
        if (m_Pid == 0) {
            std::vector<char*> argv;
            // The pointers lead into the strings of all, which stay alive until execv replaces the
            // process.
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            FILE* out = std::fopen(log.c_str(), "w");
            if (out) {
                dup2(fileno(out), 1);
                dup2(fileno(out), 2);
            }
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit leaves the child without running the exit
            // handlers or flushing the stdio buffers it inherited from the test.
            _exit(127);
        }
        // Waits at most about 5 seconds (500 times 10 ms). The file is opened anew each time, and
        // a missing second number counts as not ready; a failed fork skips the wait.
        for (int i = 0; i < 500 && m_Pid > 0; ++i) {
            std::ifstream in(ports);
            if (in >> m_Port >> m_Control) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~RelayProcess()
    {
        if (m_Pid <= 0) return;
        if (m_Control) Control("quit");
        // Gives the relay about 2 seconds to leave by itself. WNOHANG keeps the wait from
        // blocking, and the call that returns the pid has also reaped the child.
        for (int i = 0; i < 200; ++i) {
            if (waitpid(m_Pid, nullptr, WNOHANG) == m_Pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(m_Pid, SIGKILL);
        // Blocks until the killed child is reaped, so no zombie is left and the process is gone
        // before m_Dir removes its folder.
        waitpid(m_Pid, nullptr, 0);
    }
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    bool Ready() const { return m_Port != 0 && m_Control != 0; }
    std::uint16_t Port() const { return static_cast<std::uint16_t>(m_Port); }
    // Sends one control line; the relay's answer.
    std::string Control(const std::string& line) const
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(m_Control));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string answer;
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            std::string text = line + "\n";
            if (write(s, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
                char buffer[512];
                // One read of at most 512 bytes is taken as the answer; a failed connection, write
                // or read leaves it empty.
                ssize_t n = read(s, buffer, sizeof buffer);
                if (n > 0) answer.assign(buffer, static_cast<std::size_t>(n));
            }
        }
        close(s);
        return answer;
    }
    std::string Log() const
    {
        std::vector<std::uint8_t> bytes = ReadFile(m_Dir.Path("gasd.log"));
        return std::string(bytes.begin(), bytes.end());
    }

private:
    TempDir m_Dir;
    pid_t m_Pid = -1;
    int m_Port = 0;
    int m_Control = 0;
};

}  // namespace testsupport

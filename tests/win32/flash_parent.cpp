// A parent process as a production line would write one: starts the program suspended,
// creates the three named pipes that carry its standard streams ("\\.\pipe\<pid>cout",
// "<pid>cin", "<pid>cerr"), lets it run, and reports on its own standard output:
//   LOG <line>    each line of the program's log ("cout" pipe)
//   ERR <line>    each line the program wrote to standard error ("cerr" pipe)
//   PID <id>      the program's process id, once it is started
//   EXIT <code>   the program's whole 32-bit exit code, as a signed decimal number
// Usage: flash_parent [--pipes all|cout|none] program [arguments...]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    std::string pipes = "all";
    std::string commandLine;
};

// The usual quoting of one argument for CreateProcess.
std::string Quote(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
        return argument;
    }
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

bool ParseOptions(int argc, char** argv, Options* options) {
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (i + 1 >= argc) return false;
        if (std::strcmp(argv[i], "--pipes") != 0) return false;
        options->pipes = argv[i + 1];
    }
    if (i >= argc) return false;
    for (; i < argc; ++i) {
        if (!options->commandLine.empty()) options->commandLine += ' ';
        options->commandLine += Quote(argv[i]);
    }
    return true;
}

std::string PipeName(DWORD pid, const char* suffix) {
    return "\\\\.\\pipe\\" + std::to_string(pid) + suffix;
}

HANDLE MakePipe(DWORD pid, const char* suffix, DWORD direction) {
    return CreateNamedPipeA(PipeName(pid, suffix).c_str(), direction, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                            4096, 4096, 0, nullptr);
}

// A pipe that the program never opened still has its reader waiting for it: connecting
// and leaving at once releases that reader. A pipe the program did open refuses this.
void ReleaseUnopenedPipe(DWORD pid, const char* suffix, DWORD access) {
    const HANDLE client =
        CreateFileA(PipeName(pid, suffix).c_str(), access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
}

// Waits for the program to open the pipe, then prints what arrives, line by line, until the
// program closes it.
void Relay(HANDLE pipe, const char* tag) {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    std::string pending;
    char buffer[512];
    DWORD got = 0;
    const auto flushLine = [&](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::printf("%s %s\n", tag, line.c_str());
        std::fflush(stdout);
    };
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            flushLine(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    if (!pending.empty()) flushLine(pending);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: flash_parent [--pipes all|cout|none] program [arguments...]\n");
        return 2;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::vector<char> commandLine(options.commandLine.begin(), options.commandLine.end());
    commandLine.push_back('\0');
    // Suspended: the pipes are named after its process id and must exist before it starts.
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                        nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", options.commandLine.c_str(),
                     GetLastError());
        return 2;
    }
    const DWORD pid = process.dwProcessId;
    std::printf("PID %lu\n", pid);
    std::fflush(stdout);
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE err = INVALID_HANDLE_VALUE;
    if (options.pipes != "none") out = MakePipe(pid, "cout", PIPE_ACCESS_INBOUND);
    if (options.pipes == "all") {
        in = MakePipe(pid, "cin", PIPE_ACCESS_OUTBOUND);
        err = MakePipe(pid, "cerr", PIPE_ACCESS_INBOUND);
    }
    std::thread outReader;
    std::thread errReader;
    std::thread inHolder;
    if (out != INVALID_HANDLE_VALUE) outReader = std::thread([&] { Relay(out, "LOG"); });
    if (err != INVALID_HANDLE_VALUE) {
        errReader = std::thread([&] { Relay(err, "ERR"); });
    }
    if (in != INVALID_HANDLE_VALUE) {
        inHolder = std::thread([&] { ConnectNamedPipe(in, nullptr); });
    }
    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    // The program's ends of the pipes are closed now; what it wrote is still to be read.
    ReleaseUnopenedPipe(pid, "cout", GENERIC_WRITE);
    ReleaseUnopenedPipe(pid, "cin", GENERIC_READ);
    ReleaseUnopenedPipe(pid, "cerr", GENERIC_WRITE);
    if (outReader.joinable()) outReader.join();
    if (errReader.joinable()) errReader.join();
    std::printf("EXIT %ld\n", static_cast<long>(static_cast<int32_t>(code)));
    std::fflush(stdout);
    if (inHolder.joinable()) inHolder.join();
    return 0;
}

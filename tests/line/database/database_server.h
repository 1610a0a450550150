#pragma once
// A PostgreSQL server of the test's own, from the system's packages: a new cluster in a
// temporary folder, run by an unprivileged user (nobody) when the test runs as root, on a
// socket in that folder and a free port of 127.0.0.1; stopped and removed at the end.
// Its superuser "postgres" connects without a password; the role "station" (which owns the
// database "line") only with kStationPassword.

#include <map>
#include <string>
#include <vector>

using DatabaseRecord = std::map<std::string, std::string>;  // column -> value ("" for NULL)

class CPostgresServer {
  public:
    // Makes the cluster, the role and the database, and leaves the server running; Error()
    // says what failed.
    CPostgresServer();
    ~CPostgresServer();
    CPostgresServer(const CPostgresServer&) = delete;
    CPostgresServer& operator=(const CPostgresServer&) = delete;

    const std::string& Error() const { return m_error; }
    bool Start();
    bool Stop();

    // The superuser's connection string to database `line`, over the socket.
    std::string Connection() const;
    int Port() const { return m_port; }

    // Every row of a query as the superuser; "error" holds why it failed.
    std::vector<DatabaseRecord> Rows(const std::string& sql) const;
    // The first value of a query; "error: ..." when it failed.
    std::string Value(const std::string& sql) const;

    static constexpr const char* kStationPassword = "Tr0ub4dor&3-x9!q";

  private:
    // Runs a server program as the cluster's owner; false (with Error set) when it failed.
    bool RunTool(const std::string& tool, const std::vector<std::string>& args);

    std::string m_error;
    std::string m_bin;
    std::string m_folder;
    int m_port = 0;
    bool m_running = false;
};

#pragma once
// A PostgreSQL server of the test's own, from the system's packages: a new cluster in a
// temporary folder, run by an unprivileged user (nobody) when the test runs as root, on a
// socket in that folder and a free port of 127.0.0.1; stopped and removed at the end.
// Its roles are those an administrator of a line makes: orvaneflash_owner owns the database
// "line" (and runs --setup-database), each station logs in as a member of
// orvaneflash_station under its station's name, orvaneflash_reporting only reads, and
// "engineer", a member of orvaneflash_engineer, publishes recipes. Over
// the socket and 127.0.0.1 they connect without a password, but for the role "station",
// which needs kStationPassword over 127.0.0.1; the superuser "postgres" reads what arrived.

#include <map>
#include <string>
#include <vector>

using DatabaseRecord = std::map<std::string, std::string>;  // column -> value ("" for NULL)

class CPostgresServer {
  public:
    // Makes the cluster, the role and the database, and leaves the server running; Error()
    // says what failed.
    // settings: more "-c name=value" for the server (max_connections=5).
    explicit CPostgresServer(const std::vector<std::string>& settings = {});
    ~CPostgresServer();
    CPostgresServer(const CPostgresServer&) = delete;
    CPostgresServer& operator=(const CPostgresServer&) = delete;

    const std::string& Error() const { return m_error; }
    bool Start();
    bool Stop();

    // The superuser's connection string to database `line`, over the socket.
    std::string Connection() const;
    // The owner's, the reporting role's, and that of a station's role (made when new).
    std::string OwnerConnection() const;
    std::string ReportingConnection() const;
    // An engineer's, who publishes and retires recipes.
    std::string EngineerConnection() const;
    std::string StationConnection(const std::string& station);
    // The same over 127.0.0.1 and this port (a proxy's).
    std::string StationConnectionAt(const std::string& station, int port);
    // Runs a statement as the superuser; "" or why it failed.
    std::string Execute(const std::string& sql) const;
    // The process ids of the server: the postmaster's first.
    std::vector<int> ProcessIds() const;
    const std::string& Folder() const { return m_folder; }
    // Runs a program of the server's (pg_dump, psql) as the cluster's owner.
    bool RunTool(const std::string& tool, const std::vector<std::string>& args);
    int Port() const { return m_port; }

    // Every row of a query as the superuser; "error" holds why it failed.
    std::vector<DatabaseRecord> Rows(const std::string& sql) const;
    // The first value of a query; "error: ..." when it failed.
    std::string Value(const std::string& sql) const;

    static constexpr const char* kStationPassword = "Tr0ub4dor&3-x9!q";

  private:
    std::string m_error;
    std::string m_bin;
    std::string m_folder;
    std::vector<std::string> m_settings;
    int m_port = 0;
    bool m_running = false;
};

#include "database_server.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kToolTimeoutMs = 90000;

// The newest server installed: /usr/lib/postgresql/<major>/bin.
std::string ServerBin() {
    std::vector<std::pair<int, std::string>> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        const std::string bin = entry.path().string() + "/bin";
        if (fs::exists(bin + "/pg_ctl")) {
            found.emplace_back(std::atoi(entry.path().filename().c_str()), bin);
        }
    }
    if (found.empty()) return "";
    return std::max_element(found.begin(), found.end())->second;
}

// A port of 127.0.0.1 that nothing listens on just now.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

struct ConnectionFinish {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};

constexpr const char* kHostsFile =
    "local all all trust\n"
    "host all station 127.0.0.1/32 scram-sha-256\n"
    "host all all 127.0.0.1/32 trust\n";

// A role's name in SQL, for the tests' own names.
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

CPostgresServer::CPostgresServer(const std::vector<std::string>& settings)
    : m_bin(ServerBin()), m_settings(settings) {
    if (m_bin.empty()) {
        m_error = "no PostgreSQL server in /usr/lib/postgresql: run scripts/setup.sh";
        return;
    }
    std::string folder = (fs::temp_directory_path() / "orvane-pg-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        m_error = "no temporary folder";
        return;
    }
    m_folder = folder;
    // The server refuses to run as root; its folder then belongs to nobody.
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || chown(m_folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            m_error = "cannot give the cluster's folder to nobody";
            return;
        }
    }
    if (!RunTool("initdb", {"-D", m_folder + "/data", "-U", "postgres", "-A", "trust", "--no-sync",
                            "-E", "UTF8", "--locale=C"})) {
        return;
    }
    std::ofstream(m_folder + "/data/pg_hba.conf", std::ios::trunc) << kHostsFile;
    if (!Start()) return;
    const std::string password = kStationPassword;
    for (const std::string& sql :
         {std::string("CREATE ROLE orvaneflash_owner LOGIN"),
          std::string("CREATE ROLE orvaneflash_station NOLOGIN"),
          std::string("CREATE ROLE orvaneflash_reporting NOLOGIN"),
          std::string("CREATE ROLE reports LOGIN IN ROLE orvaneflash_reporting"),
          std::string("CREATE ROLE orvaneflash_engineer NOLOGIN"),
          std::string("CREATE ROLE engineer LOGIN IN ROLE orvaneflash_engineer"),
          "CREATE ROLE station LOGIN PASSWORD '" + password + "' IN ROLE orvaneflash_station",
          std::string("CREATE DATABASE line OWNER orvaneflash_owner")}) {
        const std::unique_ptr<PGconn, ConnectionFinish> connection(
            PQconnectdb(("host=" + m_folder + " port=" + std::to_string(m_port) +
                         " user=postgres dbname=postgres")
                            .c_str()));
        const std::unique_ptr<PGresult, ResultClear> result(PQexec(connection.get(), sql.c_str()));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            m_error = sql + ": " + PQerrorMessage(connection.get());
            return;
        }
    }
}

CPostgresServer::~CPostgresServer() {
    if (m_running) Stop();
    if (!m_folder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
}

bool CPostgresServer::RunTool(const std::string& tool, const std::vector<std::string>& args) {
    ChildLaunch launch;
    if (geteuid() == 0) {
        launch.argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    }
    launch.argv.push_back(m_bin + "/" + tool);
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    if (launch.argv[0] == "setpriv") launch.program = "/usr/bin/setpriv";
    launch.workingDir = m_folder;
    const ChildResult result = RunChild(launch, kToolTimeoutMs);
    if (result.status == 0 && !result.timedOut) return true;
    m_error = tool + " failed (" + std::to_string(result.status) + "): " + result.out + result.err;
    return false;
}

bool CPostgresServer::Start() {
    // Another program may take the free port before the server first starts: then another
    // one. A restart keeps its port, which the launchers' connection strings name.
    const bool first = m_port == 0;
    for (int attempt = 0; attempt < (first ? 3 : 1); ++attempt) {
        if (first) m_port = FreePort();
        std::string options = "-p " + std::to_string(m_port) + " -k " + m_folder +
                              " -c listen_addresses=127.0.0.1 -c fsync=off";
        for (const std::string& setting : m_settings) options += " -c " + setting;
        if (RunTool("pg_ctl", {"-D", m_folder + "/data", "-l", m_folder + "/server.log", "-w", "-t",
                               "60", "-o", options, "start"})) {
            m_running = true;
            return true;
        }
    }
    return false;
}

bool CPostgresServer::Stop() {
    m_running = !RunTool("pg_ctl", {"-D", m_folder + "/data", "-m", "fast", "-w", "stop"});
    return !m_running;
}

std::string CPostgresServer::Connection() const {
    return "host=" + m_folder + " port=" + std::to_string(m_port) + " user=postgres dbname=line";
}

std::string CPostgresServer::OwnerConnection() const {
    return "host=" + m_folder + " port=" + std::to_string(m_port) +
           " user=orvaneflash_owner dbname=line";
}

std::string CPostgresServer::EngineerConnection() const {
    return "host=" + m_folder + " port=" + std::to_string(m_port) + " user=engineer dbname=line";
}

std::string CPostgresServer::ReportingConnection() const {
    return "host=" + m_folder + " port=" + std::to_string(m_port) + " user=reports dbname=line";
}

std::string CPostgresServer::StationConnection(const std::string& station) {
    Execute("DO $$BEGIN CREATE ROLE " + Quoted(station) +
            " LOGIN IN ROLE orvaneflash_station; EXCEPTION WHEN duplicate_object THEN NULL; "
            "END$$");
    return "host=" + m_folder + " port=" + std::to_string(m_port) + " user='" + station +
           "' dbname=line";
}

std::string CPostgresServer::StationConnectionAt(const std::string& station, int port) {
    StationConnection(station);
    return "host=127.0.0.1 port=" + std::to_string(port) + " user='" + station + "' dbname=line";
}

std::string CPostgresServer::Execute(const std::string& sql) const {
    const std::unique_ptr<PGconn, ConnectionFinish> connection(PQconnectdb(Connection().c_str()));
    const std::unique_ptr<PGresult, ResultClear> result(PQexec(connection.get(), sql.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return "";
    return PQerrorMessage(connection.get());
}

std::vector<int> CPostgresServer::ProcessIds() const {
    std::vector<int> pids;
    std::ifstream file(m_folder + "/data/postmaster.pid");
    int postmaster = 0;
    if (file >> postmaster) pids.push_back(postmaster);
    for (const DatabaseRecord& row :
         Rows("SELECT pid FROM pg_stat_activity WHERE pid <> pg_backend_pid()")) {
        if (row.count("pid") != 0) pids.push_back(std::atoi(row.at("pid").c_str()));
    }
    return pids;
}

std::vector<DatabaseRecord> CPostgresServer::Rows(const std::string& sql) const {
    const std::unique_ptr<PGconn, ConnectionFinish> connection(PQconnectdb(Connection().c_str()));
    const std::unique_ptr<PGresult, ResultClear> result(PQexec(connection.get(), sql.c_str()));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        return {{{"error", PQerrorMessage(connection.get())}}};
    }
    std::vector<DatabaseRecord> rows;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        DatabaseRecord& record = rows.emplace_back();
        for (int column = 0; column < PQnfields(result.get()); ++column) {
            record[PQfname(result.get(), column)] = PQgetvalue(result.get(), row, column);
        }
    }
    return rows;
}

std::string CPostgresServer::Value(const std::string& sql) const {
    const std::vector<DatabaseRecord> rows = Rows(sql);
    if (rows.empty() || rows[0].empty()) return "";
    if (rows[0].count("error") != 0) return "error: " + rows[0].at("error");
    return rows[0].begin()->second;
}

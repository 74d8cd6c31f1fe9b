/*
 * Turns batches into JSON rows and posts them to ClickHouse, falling back on a local spool when
 * that fails. write() sends directly only while the spool is empty; otherwise the rows join the
 * spool, which idle() empties through drain() and send(). Both paths make the schema first if that
 * has not succeeded yet. spooled_ is atomic so that other threads may read it, but the schema and
 * retry state is plain, so write() and idle() must be called from one thread at a time. facts()
 * needs only the target and keeps out of that state.
 */
#include "collector/ClickHouseStore.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <sstream>

namespace collector {

// Cuts the text at the scheme, the first slash and the last colon, then checks each piece. With
// db:9000/stats after the scheme, the host is db, the port 9000 and the database stats; db/stats
// keeps the default port.
std::optional<ClickHouseTarget> ClickHouseTarget::parse(const std::string& url) {
    const std::string scheme = "clickhouse://";
    if (url.rfind(scheme, 0) != 0) return std::nullopt;
    const std::string rest = url.substr(scheme.size());
    // All that follows the first slash is taken as the database name, so a second slash or a query
    // part fails the check of the name's characters below.
    const auto slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string hostPort = rest.substr(0, slash);
    ClickHouseTarget t;
    t.database = rest.substr(slash + 1);
    // The last colon splits off the port, so the colons within a bracketed IPv6 host that is
    // followed by a port stay with the host.
    const auto colon = hostPort.rfind(':');
    t.host = hostPort.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string p = hostPort.substr(colon + 1);
        // At most five digits get through, so stoi cannot throw: 99999 still fits an int and is
        // then refused by the range check.
        if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
        t.port = std::stoi(p);
        if (t.port < 1 || t.port > 65535) return std::nullopt;
    }
    // The database name is the one piece of the command line that reaches ClickHouse as a
    // name; a plain identifier only.
    if (t.host.empty() || t.database.empty() || t.database.size() > 64) return std::nullopt;
    // ensureSchema() puts this name unquoted into CREATE DATABASE. A leading digit is refused too:
    // stats_2 passes, 2stats does not.
    if (t.database.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos ||
        (t.database[0] >= '0' && t.database[0] <= '9'))
        return std::nullopt;
    if (t.host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-[]:") != std::string::npos)
        return std::nullopt;
    return t;
}

namespace {

// Gives each item as its table's name and one JSON object whose keys are the column names. dump()
// without an indent keeps an object on one line and escapes line breaks inside strings, which
// send() relies on when it joins rows with newlines.
std::vector<std::pair<std::string, std::string>> rowsOf(const Batch& batch) {
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(batch.events.size() + batch.progressions.size());
    for (const Event& e : batch.events)
        rows.emplace_back("events", nlohmann::json{{"app", e.app},
                                                   {"device", e.device},
                                                   {"t", e.t},
                                                   {"len", e.len},
                                                   {"level", e.level},
                                                   {"received", e.received},
                                                   {"skew", e.skew},
                                                   {"day", dayOf(e.when())}}
                                        .dump());
    for (const Progression& g : batch.progressions)
        rows.emplace_back("progression", nlohmann::json{{"app", g.app},
                                                        {"device", g.device},
                                                        {"t", g.t},
                                                        {"status", g.status},
                                                        {"level", g.level},
                                                        {"received", g.received},
                                                        {"skew", g.skew}}
                                             .dump());
    return rows;
}

/// Tab-separated answer lines, split into fields (the values read back are numbers and
/// identifiers of the safe alphabet, which ClickHouse writes without escapes).
std::vector<std::vector<std::string>> table(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // An empty text thus gives no rows at all, which facts() uses for a query that failed.
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const auto tab = line.find('\t', start);
            // Empty fields are kept, so a line with two tabs always gives three fields and the
            // callers can check the count.
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        out.push_back(std::move(fields));
    }
    return out;
}

// Text that does not start with a number, or a number too large for the type, counts as 0 instead
// of stopping the whole summary.
std::int64_t integer(const std::string& s) {
    try {
        return std::stoll(s);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

ClickHouseStore::ClickHouseStore(ClickHouseTarget target, const std::filesystem::path& spoolFile)
    : target_(std::move(target)), spool_(spoolFile) {
    // Rows left by an earlier run count from the start, so new batches line up behind them.
    spooled_ = spool_.spoolCount();
    std::string error;
    if (!ensureSchema(error)) {
        std::cerr << "collector: ClickHouse at " << target_.host << ":" << target_.port << " not reachable yet (" << error
                  << "); events are spooled until it is" << std::endl;
        // The failure has just been reported; with this set, write() and idle() do not report it a
        // second time.
        away_ = true;
    }
}

std::string ClickHouseStore::describe() const {
    return "clickhouse " + target_.host + ":" + std::to_string(target_.port) + "/" + target_.database + ", spool " +
           std::to_string(spooled_.load()) + " events";
}

// Each call makes its own client and changes no member, so the writer and a caller of facts() can
// have requests under way together. Only status 200 counts as success.
std::optional<std::string> ClickHouseStore::query(const std::string& sql, std::string& error, const std::string& insertBody,
                                                  bool withDatabase) const {
    httplib::Client client(target_.host, target_.port);
    // A host that is down holds the caller for about a second, while a slow statement may take up
    // to 30 seconds to answer.
    client.set_connection_timeout(1, 0);
    client.set_read_timeout(30, 0);
    client.set_write_timeout(30, 0);
    // An insert carries its fixed statement in the query string and the rows in the body;
    // any other statement is the body itself.
    httplib::Params params;
    // Left out only for CREATE DATABASE, because ClickHouse refuses a request that names a
    // database it does not have yet.
    if (withDatabase) params.emplace("database", target_.database);
    std::string body = sql;
    if (!insertBody.empty()) {
        params.emplace("query", sql);
        body = insertBody;
    }
    const std::string path = httplib::append_query_params("/", params);
    auto res = client.Post(path.c_str(), body, "text/plain");
    if (!res) {
        error = "no answer (" + httplib::to_string(res.error()) + ")";
        return std::nullopt;
    }
    if (res->status != 200) {
        error = "HTTP " + std::to_string(res->status) + ": " + res->body.substr(0, 300);
        return std::nullopt;
    }
    return res->body;
}

// Runs until it has succeeded once, then costs nothing. A failure half-way starts again from the
// first statement next time, so each statement in the schema must bear being repeated.
bool ClickHouseStore::ensureSchema(std::string& error) {
    if (schemaMade_) return true;
    // The name was checked to be a plain identifier when the target was parsed.
    if (!query("CREATE DATABASE IF NOT EXISTS " + target_.database, error, {}, false)) return false;
    // Comment lines dropped first (they may hold ';'), then one statement per request.
    std::string code;
    std::istringstream lines(kClickHouseSchema);
    // Only a line that begins with the two dashes is dropped. The split below knows nothing of
    // quotes or trailing comments, so the schema must keep ';' out of both.
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("--", 0) != 0) code += l + "\n";
    std::size_t start = 0;
    while (start < code.size()) {
        const auto end = code.find(';', start);
        const std::string statement = code.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The last statement may lack its ';': the rest of the text is then taken whole and the
        // loop ends.
        start = end == std::string::npos ? code.size() : end + 1;
        if (statement.find_first_not_of(" \n\t") == std::string::npos) continue;
        if (!query(statement, error)) return false;
    }
    schemaMade_ = true;
    return true;
}

// Sorts the rows by table into at most two inserts, keeping their order within each. The two are
// not one transaction: if the second fails, the events are already stored and the caller sends or
// spools everything again.
bool ClickHouseStore::send(const std::vector<SqliteDb::SpoolRow>& rows, std::string& error) {
    if (!ensureSchema(error)) return false;
    std::string events, progression;
    for (const auto& r : rows) (r.table == "events" ? events : progression) += r.row + "\n";
    // An empty group must be skipped, since query() takes an empty insert body to mean that the
    // statement itself is the body.
    if (!events.empty() && !query("INSERT INTO events FORMAT JSONEachRow", error, events)) return false;
    if (!progression.empty() && !query("INSERT INTO progression FORMAT JSONEachRow", error, progression)) return false;
    return true;
}

bool ClickHouseStore::drain(std::string& error) {
    for (;;) {
        auto rows = spool_.spoolPeek(20'000);
        if (rows.empty()) return true;
        // Sent again in full if the answer was lost: the table's key keeps one copy.
        if (!send(rows, error)) return false;
        // Rows leave the spool only after they were sent, so a failure or a crash in between
        // repeats them rather than losing them.
        if (!spool_.spoolDrop(rows.back().id)) {
            error = "spool cannot drop what was sent";
            return false;
        }
        // Counted anew after each portion, so that a long drain shows its progress to other
        // threads.
        spooled_ = spool_.spoolCount();
    }
}

// True means that the batch is stored or spooled; it is false only when the spool cannot take it.
// `ignored` stays 0, as repeats that ClickHouse merges are not counted here.
bool ClickHouseStore::write(const Batch& batch, std::size_t& ignored, std::string& error) {
    ignored = 0;
    auto rows = rowsOf(batch);
    // Behind a spool the batch waits its turn, so that events arrive in their order.
    if (spooled_ == 0) {
        std::vector<SqliteDb::SpoolRow> direct;
        direct.reserve(rows.size());
        // The rows are copied, not moved, because the spool needs them if the send fails. The id 0
        // is a filler: send() looks only at the table and the row.
        for (auto& [table, row] : rows) direct.push_back({0, table, row});
        std::string why;
        if (send(direct, why)) {
            if (away_) std::cerr << "collector: ClickHouse answers again" << std::endl;
            away_ = false;
            return true;
        }
        if (!away_) std::cerr << "collector: ClickHouse not reachable (" << why << "); spooling" << std::endl;
        away_ = true;
        lastFailure_ = std::chrono::steady_clock::now();
    }
    if (!spool_.spoolPush(rows, error)) return false;
    spooled_ = spool_.spoolCount();
    // Under steady load the collector's writer may never be without work long enough to call
    // idle() itself, so each spooled batch also gives the drain a chance.
    idle();
    return true;
}

void ClickHouseStore::idle() {
    if (spooled_ == 0) return;
    // A host that does not answer costs the connection's time-out on every try.
    if (away_ && std::chrono::steady_clock::now() - lastFailure_ < std::chrono::seconds(1)) return;
    std::string why;
    if (drain(why)) {
        std::cerr << "collector: ClickHouse answers again; spool drained" << std::endl;
        away_ = false;
    } else {
        if (!away_) std::cerr << "collector: ClickHouse not reachable (" << why << "); spooling" << std::endl;
        away_ = true;
        // Taken after the attempt, so the pause of a second starts once the time-out is over and
        // not when the try began.
        lastFailure_ = std::chrono::steady_clock::now();
    }
}

// FINAL makes ClickHouse merge rows of the same key while reading, so a batch that was sent twice
// is counted once. Figures read before a failure are kept, so the result can be partly filled.
Facts ClickHouseStore::facts() {
    Facts f;
    std::string error;
    // Once a query fails the rest would too: the figures are left empty rather than waiting
    // on each.
    bool reachable = true;
    auto run = [&](const char* sql) {
        if (!reachable) return table("");
        auto answer = query(sql, error);
        reachable = answer.has_value();
        return table(answer.value_or(""));
    };
    for (auto& r : run("SELECT device, day, count() FROM events FINAL GROUP BY device, day ORDER BY device, day FORMAT TabSeparated"))
        if (r.size() == 3) f.deviceDays.push_back({r[0], integer(r[1]), integer(r[2])});
    for (auto& r : run("SELECT len, count() FROM events FINAL GROUP BY len FORMAT TabSeparated"))
        if (r.size() == 2) f.lengths[static_cast<int>(integer(r[0]))] = integer(r[1]);
    for (auto& r : run("SELECT app, count() FROM events FINAL GROUP BY app FORMAT TabSeparated"))
        if (r.size() == 2) f.apps[r[0]] = integer(r[1]);
    for (auto& r : run("SELECT max(received), countIf(skew != 0) FROM events FINAL FORMAT TabSeparated"))
        if (r.size() == 2) f.lastEvent = integer(r[0]), f.skewed = integer(r[1]);
    // The pair holds the count first and the distinct devices second: three devices failing a
    // level five times in all give {5, 3}. summarize() reads them in that order.
    for (auto& r :
         run("SELECT level, status, count(), uniqExact(device) FROM progression FINAL GROUP BY level, status FORMAT TabSeparated"))
        if (r.size() == 4) f.progression[{integer(r[0]), r[1]}] = {integer(r[2]), integer(r[3])};
    return f;
}

} // namespace collector

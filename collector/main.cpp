// ironroad-collector: takes the game's session requests, stores them, serves the dashboard.

#include "collector/ClickHouseStore.h"
#include "collector/Server.h"
#include "collector/SqliteStore.h"

#include <httplib.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

namespace {

// The one kind of object a signal handler may portably write. It goes from 0 to 1 and is never
// cleared.
volatile std::sig_atomic_t stopAsked = 0;

void stopOnSignal(int) { stopAsked = 1; }

const char* kUsage = R"(usage: ironroad-collector [options]
  --port P        port to listen on (default 8787; 0 picks a free one)
  --bind ADDR     address to listen on (default 127.0.0.1)
  --data DIR      data folder: the SQLite file or the spool (default $XDG_DATA_HOME/ironroad-collector)
  --store URL     clickhouse://HOST:PORT/DB stores in ClickHouse, spooling locally while it is away
  --queue N       events waiting for the writer before requests get 503 (default 100000)
  --batch N       most events per write (default 5000)
  --threads N     request threads (default 96)
The game's Url is http://HOST:PORT/tessavo/ ; the dashboard is at /dashboard, its figures at /api/summary.
)";

// Takes the first of XDG_DATA_HOME, HOME and a folder relative to the working directory. A
// variable that is set but empty counts as unset, otherwise the path would become relative by
// accident.
std::filesystem::path defaultData() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "ironroad-collector";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/ironroad-collector";
    return "ironroad-collector-data";
}

// Accepts a whole decimal number within low and high. "12x" fails because parsing stops at the x,
// an empty text because nothing was read, and a number too big for long long because errno is set.
// The output is overwritten even on failure, so the caller must not go on with it after false.
bool count(const std::string& text, long long low, long long high, long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == 0 && errno == 0 && out >= low && out <= high;
}

} // namespace

// Exits with 2 for a bad command line, 1 when the store cannot be opened or the port cannot be
// taken, and 0 after help or an orderly stop.
int main(int argc, char** argv) {
    long long port = 8787, queue = 100'000, batch = 5'000, threads = 96;
    std::string bind = "127.0.0.1", store;
    std::filesystem::path data = defaultData();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // Every option except help takes a value, so a last word with nothing after it is refused
        // before its name is looked at.
        if (i + 1 >= argc) {
            std::cerr << "ironroad-collector: " << a << " needs a value (or is unknown)\n" << kUsage;
            return 2;
        }
        // The next word is taken whatever it looks like: in "--bind --help" the address becomes
        // "--help" and no help is shown.
        const std::string v = argv[++i];
        bool ok = true;
        if (a == "--port")
            ok = count(v, 0, 65535, port);
        else if (a == "--queue")
            ok = count(v, 1, 100'000'000, queue);
        else if (a == "--batch")
            ok = count(v, 1, 1'000'000, batch);
        else if (a == "--threads")
            ok = count(v, 1, 4096, threads);
        else if (a == "--bind")
            bind = v;
        else if (a == "--data")
            data = v;
        else if (a == "--store")
            store = v;
        else {
            std::cerr << "ironroad-collector: unknown option " << a << "\n" << kUsage;
            return 2;
        }
        if (!ok) {
            std::cerr << "ironroad-collector: bad value for " << a << ": " << v << "\n";
            return 2;
        }
    }

    std::unique_ptr<collector::Store> backing;
    try {
        std::filesystem::create_directories(data);
        if (store.empty()) {
            backing = std::make_unique<collector::SqliteStore>(data / "events.sqlite3");
        } else {
            auto target = collector::ClickHouseTarget::parse(store);
            if (!target) {
                std::cerr << "ironroad-collector: --store wants clickhouse://HOST:PORT/DB, got " << store << "\n";
                return 2;
            }
            backing = std::make_unique<collector::ClickHouseStore>(*target, data / "spool.sqlite3");
        }
    } catch (const std::exception& e) {
        std::cerr << "ironroad-collector: " << e.what() << "\n";
        return 1;
    }
    // Must be read before the move below, which leaves backing null.
    const std::string described = backing->describe();
    collector::Collector collector(std::move(backing), {static_cast<std::size_t>(queue), static_cast<std::size_t>(batch)});

    httplib::Server server;
    // The server calls this when it starts listening, and it owns and deletes the pool it gets.
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server.set_keep_alive_max_count(100'000);
    collector::installRoutes(server, collector);

    // Binding is separate from listening so that the real port is known before it is printed. For
    // port 0 the system picks one and it is returned; otherwise the asked port is repeated on
    // success. Both ways give -1 on failure.
    int bound =
        port == 0 ? server.bind_to_any_port(bind) : (server.bind_to_port(bind, static_cast<int>(port)) ? static_cast<int>(port) : -1);
    if (bound < 0) {
        std::cerr << "ironroad-collector: cannot listen on " << bind << ":" << port << "\n";
        return 1;
    }
    std::signal(SIGINT, stopOnSignal);
    std::signal(SIGTERM, stopOnSignal);
    // The server is stopped from a plain thread: the handler itself only sets the flag.
    std::thread watcher([&server] {
        while (!stopAsked) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Makes listen_after_bind() below return, which lets main carry on with the shutdown.
        server.stop();
    });
    std::cout << "collector: listening on http://" << bind << ":" << bound << "/ (game Url http://" << bind << ":" << bound
              << "/tessavo/, dashboard /dashboard), " << described << std::endl;
    server.listen_after_bind();
    // Listening can also end without a signal. The watcher would then loop for ever and the join
    // would never return, so the flag is set here too; the watcher sees it within about 100 ms.
    stopAsked = 1;
    watcher.join();
    // Comes after the server has returned, so no request handler is still running while the
    // collector is flushed.
    collector.flush();
    std::cout << "collector: stopped, everything taken was written" << std::endl;
    return 0;
}

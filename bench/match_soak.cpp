// match_soak: do the peers of one room agree on the match after a late joiner and the death
// of the master? It starts one vexbrum-room and `--games` headless games on loopback, each
// driven by the built-in player (--autoplay --realtime), in an arena that keeps `--arena-cars`
// cars alive (a copy of the assets with the match manager's population raised, so that
// computer-driven cars are always about). Timeline, in wall seconds from the first game:
//
//   0           the first game makes the room (the master) and fills it with computer cars;
//               the others but one join as soon as it has
//   ~35% of S   the last game joins mid-match (the late joiner)
//   ~55% of S   the process of the master of that moment is killed (SIGKILL): a survivor
//               must take the computer-driven cars over
//   until S-8   a game whose match ended (it went back to the lobby and quit) or that was
//               killed is started again: it comes back into the match as a late joiner
//   S           every game still running is sent SIGUSR1 (vexbrum --state-file): it stops its
//               game clock, waits until its room traffic has gone quiet and writes the state
//               of every networked object as JSON; once all have written, they are told to quit
//
// The states of the peers still in the match are then compared by view id: owner and
// controlling actor, a car's health, full health and death, a pickup's destruction and
// presence; the room's players with their properties, the master and the scoreboard rows
// (as a set: rows of equal score stand in the order each board listed them; and when a board
// has had to turn an id away for want of a free row, which rows it shows depends on the order
// it heard of them, as designed: then only the scores of names every board shows must agree).
// A divergence is any such field that differs between two peers, or an object (or player)
// that one peer has and another has not: a car removed from the room is gone on every peer,
// so it is no divergence when all agree it is gone. Prints one summary line, then every
// divergence. Exits 0 with 0 divergences, 1 with divergences, 2 when the run could not
// compare: fewer than 2 peers left in the room, a peer that wrote nothing or never settled,
// no takeover after the kill, no late joiner, or no object compared.
//
//   match_soak [--games 5] [--seconds 60] [--seed N] [--arena-cars 7] [--keep]
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "support/Process.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using vx::test::BackgroundProcess;
using vx::test::ReadFile;

namespace {

size_t Count(const std::string& text, const std::string& what, size_t from = 0) {
    size_t n = 0;
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

struct Game {
    std::string name;
    fs::path dir;
    std::unique_ptr<BackgroundProcess> process;
    int launches = 0;
    size_t masterLines = 0;   // "this peer is the room's master" lines of this launch so far
    bool killed = false;
    bool signalled = false;   // running when the state was asked for
};

// Sets the match manager's population in a copy of the arena scene; false when the scene has
// no match manager to change.
bool SetArenaCars(json& node, int cars) {
    bool found = false;
    if (node.is_object()) {
        if (node.value("type", "") == "GameManager") {
            node["minimumPlayerCountNeeded"] = cars;
            found = true;
        }
        for (auto& [key, child] : node.items()) found = SetArenaCars(child, cars) || found;
    } else if (node.is_array()) {
        for (auto& child : node) found = SetArenaCars(child, cars) || found;
    }
    return found;
}

// The fields of a state entry that peers must agree on: all but its descriptive ones.
json Compared(const json& entry) {
    json out = entry;
    out.erase("name");
    out.erase("view");
    return out;
}

struct Comparison {
    int objects = 0;
    int players = 0;
    std::vector<std::string> divergences;
    std::string boardFullNote;
};

Comparison Compare(const std::vector<std::pair<std::string, json>>& peers) {
    Comparison c;
    auto note = [&c](std::string s) { c.divergences.push_back(std::move(s)); };
    // Objects, by view id.
    std::map<int, std::map<std::string, json>> byView;
    std::map<int, std::string> names;
    for (const auto& [peer, state] : peers)
        for (const auto& o : state["objects"]) {
            byView[o["view"].get<int>()][peer] = Compared(o);
            names[o["view"].get<int>()] = o.value("name", "?");
        }
    for (const auto& [view, copies] : byView) {
        ++c.objects;
        const std::string label = "view " + std::to_string(view) + " (" + names[view] + ")";
        std::string missing;
        for (const auto& [peer, state] : peers)
            if (!copies.count(peer)) missing += (missing.empty() ? "" : ", ") + peer;
        if (!missing.empty()) {
            note(label + ": missing on " + missing + ", present on " + std::to_string(copies.size()) + " peer(s)");
            continue;
        }
        std::set<std::string> fields;
        for (const auto& [peer, fieldsOf] : copies)
            for (const auto& [k, v] : fieldsOf.items()) fields.insert(k);
        for (const auto& f : fields) {
            const auto& first = copies.begin()->second;
            const json ref = first.contains(f) ? first[f] : json();
            bool same = true;
            for (const auto& [peer, o] : copies)
                if ((o.contains(f) ? o[f] : json()) != ref) same = false;
            if (same) continue;
            std::string values;
            for (const auto& [peer, o] : copies) values += " " + peer + "=" + (o.contains(f) ? o[f].dump() : "(none)");
            note(label + ": " + f + " differs:" + values);
        }
    }
    // Players, by actor.
    std::map<int, std::map<std::string, json>> byActor;
    for (const auto& [peer, state] : peers)
        for (const auto& p : state["players"]) byActor[p["actor"].get<int>()][peer] = p;
    for (const auto& [actor, copies] : byActor) {
        ++c.players;
        const json& ref = copies.begin()->second;
        bool same = copies.size() == peers.size();
        for (const auto& [peer, p] : copies) same = same && p == ref;
        if (same) continue;
        std::string values;
        for (const auto& [peer, state] : peers)
            values += " " + peer + "=" + (copies.count(peer) ? copies.at(peer).dump() : "(none)");
        note("player " + std::to_string(actor) + " differs:" + values);
    }
    // The master and the scoreboard.
    auto listing = [&peers](const char* key) {
        std::string values;
        for (const auto& [peer, state] : peers) values += " " + peer + "=" + state[key].dump();
        return values;
    };
    // Rows of equal score stand in the order each board listed them, which differs with when a
    // peer joined: the rows are compared as a set.
    auto rowSet = [](const json& state) {
        std::multiset<std::string> rows;
        for (const auto& r : state["scoreboard"]) rows.insert(r.get<std::string>());
        return rows;
    };
    bool sameMaster = true, sameBoard = true, full = false;
    for (const auto& [peer, state] : peers) {
        sameMaster = sameMaster && state["master"] == peers.front().second["master"];
        sameBoard = sameBoard && rowSet(state) == rowSet(peers.front().second);
        full = full || state.value("scoreboardTurnedAway", 0) > 0;
    }
    if (!sameMaster) note("master differs:" + listing("master"));
    if (!sameBoard && !full) note("scoreboard differs:" + listing("scoreboard"));
    if (!sameBoard && full) {
        // A full board lists whoever came first while rows were free, which differs with the
        // order each peer heard of them: only the scores of names that every board shows once
        // must agree.
        std::map<std::string, std::map<std::string, std::string>> scoreOf;  // name -> peer -> score
        std::set<std::string> twice;
        for (const auto& [peer, state] : peers)
            for (const auto& row : state["scoreboard"]) {
                const std::string r = row.get<std::string>();
                const auto space = r.rfind(' ');
                const std::string name = r.substr(0, space), score = r.substr(space + 1);
                if (scoreOf[name].count(peer)) twice.insert(name);
                scoreOf[name][peer] = score;
            }
        for (const auto& [name, scores] : scoreOf) {
            if (twice.count(name) || scores.size() != peers.size()) continue;
            std::set<std::string> distinct;
            for (const auto& [peer, score] : scores) distinct.insert(score);
            if (distinct.size() > 1) note("scoreboard score of " + name + " differs:" + listing("scoreboard"));
        }
        c.boardFullNote = "a scoreboard was full at times (whose row shows depends on arrival order):" + listing("scoreboard");
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    int games = 5;
    double seconds = 60;
    unsigned seed = static_cast<unsigned>(std::random_device{}());
    int arenaCars = 0;
    bool keep = false;
    std::string binDir = fs::read_symlink("/proc/self/exe").parent_path().string();
    CLI::App app{"match_soak: do the peers of a room agree on the match after a late joiner and the master's death?"};
    app.add_option("--games", games, "headless games (the late joiner included)")->check(CLI::Range(3, 8));
    app.add_option("--seconds", seconds, "wall seconds from the first game to the state comparison")->check(CLI::Range(30.0, 3600.0));
    app.add_option("--seed", seed, "seed of the moments of the late join and the kill (default: random, printed)");
    app.add_option("--arena-cars", arenaCars, "cars the match keeps alive (default: games + 2, at most 8)")->check(CLI::Range(2, 8));
    app.add_option("--bin-dir", binDir, "folder of vexbrum and vexbrum-room (default: this tool's)");
    app.add_flag("--keep", keep, "keep the run's folder (logs, state files) also when the run passes");
    CLI11_PARSE(app, argc, argv);
    if (arenaCars == 0) arenaCars = std::min(8, games + 2);

    const fs::path gameExe = fs::path(binDir) / "vexbrum", roomExe = fs::path(binDir) / "vexbrum-room";
    for (const auto& exe : {gameExe, roomExe})
        if (!fs::exists(exe)) {
            std::fprintf(stderr, "match_soak: %s not found; build it or pass --bin-dir\n", exe.c_str());
            return 2;
        }
    const fs::path run = vx::test::MakeTempDir("vx-match-soak");
    if (run.empty()) {
        std::fprintf(stderr, "match_soak: cannot make a temporary folder\n");
        return 2;
    }
    struct Cleanup {
        fs::path dir;
        bool keep;
        ~Cleanup() {
            if (keep) std::printf("match_soak: logs and states kept in %s\n", dir.c_str());
            else fs::remove_all(dir);
        }
    } cleanup{run, keep};

    // The soak's arena: the game's assets with more cars kept alive.
    const fs::path assets = run / "assets";
    fs::copy(VX_ASSETS_DIR, assets, fs::copy_options::recursive);
    {
        const fs::path scene = assets / "scenes" / "Game.json";
        json doc;
        try {
            doc = json::parse(ReadFile(scene));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "match_soak: cannot read %s: %s\n", scene.c_str(), e.what());
            return 2;
        }
        if (!SetArenaCars(doc, arenaCars)) {
            std::fprintf(stderr, "match_soak: the arena scene has no match manager\n");
            return 2;
        }
        std::ofstream(scene) << doc.dump(1);
    }

    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    const double lateAt = seconds * (0.35 + jitter(rng)), killAt = seconds * (0.55 + jitter(rng));
    std::printf("match_soak: %d games, %.0f s, seed %u, %d cars in the arena; late join at %.0f s, master killed at %.0f s\n",
                games, seconds, seed, arenaCars, lateAt, killAt);
    std::fflush(stdout);

    auto fail = [&cleanup](const std::string& why) {
        cleanup.keep = true;
        std::printf("match_soak: could not compare: %s\n", why.c_str());
        return 2;
    };

    BackgroundProcess server(roomExe, {"--port", "0", "--bind", "127.0.0.1", "--stats-interval", "0"}, run / "room.log");
    uint16_t port = 0;
    for (int i = 0; i < 100 && !port; ++i) {
        std::smatch m;
        const std::string out = server.Output();
        if (std::regex_search(out, m, std::regex("listening on UDP [^\\n]*127\\.0\\.0\\.1:([0-9]+)")))
            port = static_cast<uint16_t>(std::stoi(m[1].str()));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!port) return fail("the room server did not start: " + server.Output());

    std::vector<Game> all(static_cast<size_t>(games));
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    int master = -1;  // index of the game whose peer was master last
    auto launch = [&](size_t i) {
        Game& g = all[i];
        g.name = "Soak" + std::to_string(i + 1);
        g.dir = run / g.name;
        fs::create_directories(g.dir);
        ++g.launches;
        g.masterLines = 0;
        g.killed = false;
        g.process = std::make_unique<BackgroundProcess>(
            gameExe,
            std::vector<std::string>{"--headless", "--realtime", "--autoplay", "--room", "127.0.0.1:" + std::to_string(port),
                                     "--nickname", g.name, "--data-dir", g.dir.string(), "--assets", assets.string(),
                                     "--state-file", (g.dir / "state.json").string()},
            g.dir / ("output-" + std::to_string(g.launches) + ".log"));
        return g.process->started();
    };
    // A game whose match ended (or whose process was killed) comes back as a player would,
    // a new late joiner, until shortly before the states are asked for.
    const double rejoinUntil = seconds - 8;
    int rejoins = 0;
    auto poll = [&] {
        for (size_t i = 0; i < all.size(); ++i) {
            Game& g = all[i];
            if (!g.process) continue;
            if (!g.process->running() && elapsed() < rejoinUntil) {
                if (launch(i)) ++rejoins;
                continue;
            }
            const size_t lines = Count(g.process->Output(), "this peer is the room's master");
            if (lines > g.masterLines) master = static_cast<int>(i);
            g.masterLines = lines;
        }
    };
    // Waits until `done` holds (polling the games meanwhile); false after `timeout` seconds.
    auto waitFor = [&](const std::function<bool()>& done, double timeout) {
        const auto until = Clock::now() + std::chrono::duration<double>(timeout);
        while (Clock::now() < until) {
            poll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        poll();
        return done();
    };
    auto joined = [&](size_t i) {
        return [&, i] { return all[i].process->Output().find("match: " + all[i].name + " joined") != std::string::npos; };
    };

    if (!launch(0)) return fail("cannot start " + gameExe.string());
    if (!waitFor([&] { return all[0].process->Output().find("a computer-driven car arrives") != std::string::npos; }, 60))
        return fail("the first game's match never filled with computer-driven cars:\n" + all[0].process->Output());
    for (size_t i = 1; i + 1 < all.size(); ++i)
        if (!launch(i)) return fail("cannot start " + gameExe.string());
    for (size_t i = 1; i + 1 < all.size(); ++i)
        if (!waitFor(joined(i), 60)) return fail(all[i].name + " never joined the match:\n" + all[i].process->Output());

    const size_t late = all.size() - 1;
    waitFor([&] { return elapsed() >= lateAt; }, seconds);
    if (!launch(late)) return fail("cannot start " + gameExe.string());
    if (!waitFor(joined(late), 60)) return fail("the late joiner never joined the match:\n" + all[late].process->Output());
    std::printf("  %5.1f s: %s joined late\n", elapsed(), all[late].name.c_str());

    waitFor([&] { return elapsed() >= killAt; }, seconds);
    if (master < 0 || !all[static_cast<size_t>(master)].process->running()) return fail("no running game is the master to kill");
    Game& victim = all[static_cast<size_t>(master)];
    // Takeover lines so far, by game and launch.
    std::map<std::pair<size_t, int>, size_t> takeoversBefore;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].process)
            takeoversBefore[{i, all[i].launches}] = Count(all[i].process->Output(), "took over the computer-driven car");
    victim.process->Signal(SIGKILL);
    victim.killed = true;
    victim.process->WaitExit(5);
    std::printf("  %5.1f s: killed the master's process (%s)\n", elapsed(), victim.name.c_str());
    std::fflush(stdout);
    int takenOver = 0;
    std::string newMaster;
    waitFor(
        [&] {
            for (size_t i = 0; i < all.size(); ++i) {
                if (!all[i].process || all[i].killed) continue;
                const auto n = Count(all[i].process->Output(), "took over the computer-driven car");
                const size_t before = takeoversBefore[{i, all[i].launches}];
                if (n > before) {
                    takenOver = static_cast<int>(n - before);
                    newMaster = all[i].name;
                }
            }
            return takenOver > 0;
        },
        30);
    if (takenOver == 0) return fail("no peer took over the computer-driven cars after the master's death");
    std::printf("  %5.1f s: %s took over %d computer-driven car(s)\n", elapsed(), newMaster.c_str(), takenOver);
    std::fflush(stdout);

    // Let the taken-over room play on, then ask every game still running for its state.
    waitFor([&] { return elapsed() >= std::max(seconds, killAt + 15); }, seconds + 30);
    for (Game& g : all)
        if (g.process->running()) {
            g.signalled = true;
            g.process->Signal(SIGUSR1);
        }
    // Each writes once its own traffic is quiet and stays, so that no one's leaving is traffic
    // for a peer still settling; all are told to quit once every state is there.
    auto written = [](Game& g) { return fs::exists(g.dir / "state.json") || !g.process->running(); };
    const bool allWritten = waitFor(
        [&] {
            for (Game& g : all)
                if (g.signalled && !written(g)) return false;
            return true;
        },
        60);
    for (Game& g : all) g.process->Signal(SIGTERM);
    for (Game& g : all) g.process->WaitExit(15);
    if (!allWritten) {
        std::string late;
        for (Game& g : all)
            if (g.signalled && !fs::exists(g.dir / "state.json")) late += " " + g.name;
        return fail("no state within 60 s from" + late);
    }
    std::vector<std::pair<std::string, json>> peers;
    int lateCompared = 0;  // compared peers that joined the match late
    std::string left;
    for (size_t i = 0; i < all.size(); ++i) {
        Game& g = all[i];
        if (!g.signalled) {
            left += " " + g.name;
            continue;
        }
        const fs::path file = g.dir / "state.json";
        if (!fs::exists(file)) {
            const BackgroundProcess& p = *g.process;
            return fail(g.name + " wrote no state (" +
                        (p.endSignal() ? "ended by signal " + std::to_string(p.endSignal())
                                       : "exit " + std::to_string(p.exitCode())) +
                        ")");
        }
        json state;
        try {
            state = json::parse(ReadFile(file));
        } catch (const std::exception& e) {
            return fail(g.name + "'s state is not JSON: " + e.what());
        }
        if (!state.value("inRoom", false) || !state.value("inMatch", false)) {
            left += " " + g.name;  // back in the lobby after its match, or still on its way in
            continue;
        }
        if (!state.value("settled", false)) return fail(g.name + "'s room traffic never went quiet");
        peers.emplace_back(g.name, std::move(state));
        if (i == late || g.launches > 1) ++lateCompared;
    }
    if (peers.size() < 2) return fail(std::to_string(peers.size()) + " peer(s) left in the room; at least 2 are needed");

    const Comparison c = Compare(peers);
    if (c.objects == 0) return fail("no networked object to compare");
    std::string names;
    for (const auto& [peer, state] : peers) names += (names.empty() ? "" : ", ") + peer;
    std::printf("match_soak: %zu peers compared (%s; %d joined late), %d objects compared, %d players compared, "
                "%zu divergences\n",
                peers.size(), names.c_str(), lateCompared, c.objects, c.players, c.divergences.size());
    std::printf("  %d rejoin(s) after a finished match or the kill", rejoins);
    if (!left.empty()) std::printf("; not in the room at the end:%s", left.c_str());
    std::printf("\n");
    if (!c.boardFullNote.empty()) std::printf("  note: %s\n", c.boardFullNote.c_str());
    for (const auto& d : c.divergences) std::printf("  divergence: %s\n", d.c_str());
    server.Signal(SIGTERM);
    server.WaitExit(10);
    if (!c.divergences.empty()) cleanup.keep = true;
    return c.divergences.empty() ? 0 : 1;
}

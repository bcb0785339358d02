// mkworld: generates the demo world's statistics database from a settings
// file (data/demo/world/world.ini): every table and XML file under "stats/".
#include "mkworld/Utf.h"
#include "mkworld/WorldBuilder.h"
#include "mkworld/WorldSettings.h"
#include "mkworld/WorldWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const char kUsage[] =
    "usage: mkworld --settings FILE --out DIR [--seed N] [--players FILE]\n"
    "\n"
    "Generates the statistics database of a demo world into DIR/stats/: the team,\n"
    "player, ability, likeness, kit, flag and name tables, \"stats.xml\",\n"
    "\"filenames.xml\", \"countries.xml\", \"FormStats.xml\", \"StatsWeightings.xml\" and\n"
    "\"AgeingStats1.xml\" to \"AgeingStats6.xml\". The XML files are plain XML for the\n"
    "disc build to compile. The same settings and seed give the same bytes.\n"
    "\n"
    "options:\n"
    "  --settings FILE  the world's settings (data/demo/world/world.ini or tiny.ini)\n"
    "  --out DIR        where to write; DIR/stats/ is made when missing\n"
    "  --seed N         use seed N instead of the settings file's\n"
    "  --players FILE   also write the squads for the commentator's names: lines\n"
    "                   \"team ID NAME\" and \"player TEAM_ID PLAYER_ID SURNAME\"\n"
    "  --quiet          print nothing on success\n"
    "  --help           print this text\n";

}  // namespace

// Exit status: 0 on success or after --help, 2 for a bad command line, 1 when loading, building or
// writing fails.
int main(int argc, char** argv) {
    std::string settingsPath, outDir, seedText, playersPath;
    bool quiet = false;
    // An option with a value matches only when another argument follows it, so a trailing "--out"
    // ends in the unknown-argument branch. A repeated option overwrites its earlier value.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "--players" && i + 1 < argc) {
            playersPath = argv[++i];
        } else if ((a == "--settings" || a == "--out" || a == "--seed") && i + 1 < argc) {
            (a == "--settings" ? settingsPath : a == "--out" ? outDir : seedText) = argv[++i];
        } else {
            std::fprintf(stderr, "mkworld: unknown argument %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (settingsPath.empty() || outDir.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    WorldSettings settings;
    std::string error;
    if (!settings.Load(settingsPath, error)) {
        std::fprintf(stderr, "mkworld: %s\n", error.c_str());
        return 1;
    }
    // Comes after Load, which would otherwise overwrite the seed given on the command line.
    if (!seedText.empty()) {
        char* end = nullptr;
        settings.seed = std::strtoull(seedText.c_str(), &end, 10);
        // strtoull stops at the first character that is not part of the number, so anything left
        // over is refused: "12x" leaves end at the x.
        if (!end || *end) {
            std::fprintf(stderr, "mkworld: --seed needs a number\n");
            return 2;
        }
    }
    World world;
    // The short circuit keeps Write from running on a world that Build gave up on. Both report
    // through the same error string.
    if (!WorldBuilder::Build(settings, world, error) || !WorldWriter::Write(world, settings, outDir, error)) {
        std::fprintf(stderr, "mkworld: %s\n", error.c_str());
        return 1;
    }
    if (!playersPath.empty()) {
        std::ofstream out(playersPath, std::ios::trunc);
        for (const Team& t : world.teams) {
            // A team without players gets no "team" line either.
            if (t.squad.empty()) continue;
            out << "team " << t.id << ' ' << Utf::ToUtf8(t.name) << '\n';
            for (int p : t.squad) {
                // A squad entry is an index into world.players, and player.surname an index into
                // the surname table, so both need a lookup before anything can be printed.
                const Player& player = world.players[std::size_t(p)];
                out << "player " << t.id << ' ' << player.id << ' '
                    << Utf::ToUtf8(world.surnames.Names()[std::size_t(player.surname)]) << '\n';
            }
        }
        // A stream that failed to open stays failed and ignores the output above, so one check
        // after the loop is enough to notice it.
        if (!out) {
            std::fprintf(stderr, "mkworld: %s cannot be written\n", playersPath.c_str());
            return 1;
        }
    }
    if (!quiet)
        std::printf("mkworld: %zu teams, %zu players (%d professional), %zu first names, %zu surnames, %zu kits\n",
                    world.teams.size(), world.players.size(), world.professional, world.firstNames.Names().size(),
                    world.surnames.Names().size(), world.kits.size());
    return 0;
}

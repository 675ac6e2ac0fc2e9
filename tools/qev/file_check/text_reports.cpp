/*
 * Turns an already read FileFacts into the plain-text output of info and check for a QEV file.
 * PrintInfoText prints a header line with path, size and version, then one line per mesh block,
 * the bone list, a total line summed over the blocks, and a check line that names a single
 * problem. PrintCheckText prints the path with IntegritySummary, then every stored problem and a
 * count for each kind left out. Paths and messages go through TerminalText before they are
 * printed.
 */
#include <cstdint>

#include "file_reports.h"
#include "terminal_text.h"

namespace qevtool {

namespace {

// The singular is chosen only for exactly 1, so 0 gives "0 errors", 1 gives "1 error", and a
// negative count takes the plural.
std::string Plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "17 of 100 vertices" when the file announced more than it holds, else "100 vertices".
std::string ReadOfAnnounced(int64_t read, int64_t announced, const char* one, const char* many) {
    // The noun agrees with the announced count, so read 1 of announced 2 gives "1 of 2 vertices".
    // An announced count at or below the read one, zero or negative included, shows only the read
    // count.
    if (announced > read) return std::to_string(read) + " of " + Plural(announced, one, many);
    return Plural(read, one, many);
}

std::string VersionText(const FileFacts& facts) {
    if (!facts.versionRead) return "version unknown (the file ends before it)";
    // The parenthesis is added only when ReadsAsVersion maps the stored number to another one.
    const int32_t readsAs = ReadsAsVersion(facts.version);
    std::string text = "version " + std::to_string(facts.version);
    if (readsAs != facts.version) text += " (reads as " + std::to_string(readsAs) + ")";
    return text;
}

std::string BlockName(const MeshBlockFacts& block) {
    // A stored name is quoted. A name that was not stored is shown bare with a note, and an empty
    // one as "(no name)".
    if (block.nameStored) return QuotedName(block.name);
    if (!block.name.empty()) return block.name + " (no stored name)";  // group_<n>
    return "(no name)";
}

std::string GeostatesText(const MeshBlockFacts& block) {
    // A negative announced count counts as none here, so the phrase is "no geostates" unless some
    // were read or announced.
    if (block.announcedGeostates <= 0 && block.geostates.empty()) return "no geostates";
    std::string text = ReadOfAnnounced(static_cast<int64_t>(block.geostates.size()), block.announcedGeostates,
                                       "geostate", "geostates");
    if (block.geostates.empty()) return text;
    text += " (";
    // Each geostate's triangle count follows, with "of N" where its announced count is higher. For
    // example, geostates of 12 of 12 and 3 of 8 give "2 geostates (12, 3 of 8 triangles)".
    for (size_t g = 0; g < block.geostates.size(); ++g) {
        if (g > 0) text += ", ";
        text += std::to_string(block.geostates[g].triangles);
        if (block.geostates[g].announced > block.geostates[g].triangles)
            text += " of " + std::to_string(block.geostates[g].announced);
    }
    // The closing noun is singular only for one geostate with exactly one triangle.
    return text + (block.geostates.size() == 1 && block.geostates[0].triangles == 1 ? " triangle)" : " triangles)");
}

void PrintProblems(const FileFacts& facts, std::FILE* out) {
    // The prefix from BlockPrefix names the problem's block. Only kError prints as "error", and
    // any other severity prints as "warning".
    for (const Problem& problem : facts.problems)
        std::fprintf(out, "  %s: %s\n", problem.severity == Severity::kError ? "error" : "warning",
                     qevmodel::TerminalText(BlockPrefix(facts, problem.block) + problem.message).c_str());
    // Each leftOut entry pairs a kind name with a count, and is printed after the listed problems
    // as that many more of the kind.
    for (const auto& left : facts.leftOut)
        std::fprintf(out, "  ... and %llu more %s problems not listed\n", static_cast<unsigned long long>(left.second),
                     left.first.c_str());
}

}  // namespace

std::string IntegritySummary(const FileFacts& facts) {
    // Both counts are given once either is non-zero, for example "0 errors, 3 warnings".
    if (facts.errors == 0 && facts.warnings == 0) return "ok";
    return Plural(static_cast<int64_t>(facts.errors), "error", "errors") + ", " +
           Plural(static_cast<int64_t>(facts.warnings), "warning", "warnings");
}

void PrintInfoText(const FileFacts& facts, std::FILE* out) {
    std::fprintf(out, "%s: %s, %s\n", qevmodel::TerminalText(facts.path).c_str(),
                 Plural(static_cast<int64_t>(facts.size), "byte", "bytes").c_str(), VersionText(facts).c_str());
    // These totals sum read counts, not announced ones, and are printed on the total line after
    // the loop.
    int64_t vertices = 0, triangles = 0, geostates = 0, geostateTriangles = 0;
    for (const MeshBlockFacts& block : facts.blocks) {
        std::fprintf(out, "  mesh block %d %s: %s, %s, %s\n", block.number, BlockName(block).c_str(),
                     ReadOfAnnounced(block.vertices, block.announcedVertices, "vertex", "vertices").c_str(),
                     ReadOfAnnounced(block.triangles, block.announcedTriangles, "triangle", "triangles").c_str(),
                     GeostatesText(block).c_str());
        vertices += block.vertices;
        triangles += block.triangles;
        geostates += static_cast<int64_t>(block.geostates.size());
        // This sums the triangles of every geostate of every block, which the total line shows in
        // parentheses after the geostate count.
        for (const GeostateFacts& geostate : block.geostates) geostateTriangles += geostate.triangles;
    }
    std::fprintf(out, "  bones: %s\n",
                 ReadOfAnnounced(static_cast<int64_t>(facts.bones.size()), facts.announcedBones, "bone", "bones").c_str());
    for (size_t b = 0; b < facts.bones.size(); ++b) {
        std::fprintf(out, "    %zu %s", b, QuotedName(BoneName(facts, b)).c_str());
        // A sameNameAs of 0 or more names another bone's index, and a negative value prints
        // nothing.
        if (facts.bones[b].sameNameAs >= 0) std::fprintf(out, " (same name as bone %d)", facts.bones[b].sameNameAs);
        std::fputc('\n', out);
    }
    // Only the mesh block count is shown as read of announced. The other totals come from the sums
    // above.
    std::fprintf(out, "  total: %s, %s, %s, %s (%s), %s\n",
                 ReadOfAnnounced(static_cast<int64_t>(facts.blocks.size()), facts.announcedMeshes, "mesh block",
                                 "mesh blocks").c_str(),
                 Plural(vertices, "vertex", "vertices").c_str(), Plural(triangles, "triangle", "triangles").c_str(),
                 Plural(geostates, "geostate", "geostates").c_str(),
                 Plural(geostateTriangles, "triangle", "triangles").c_str(),
                 Plural(static_cast<int64_t>(facts.bones.size()), "bone", "bones").c_str());
    std::string check = IntegritySummary(facts);
    if (!facts.problems.empty()) {
        const Problem* firstError = nullptr;
        // The first error in list order is preferred, and the first problem of any severity is
        // used when there is no error.
        for (const Problem& problem : facts.problems)
            if (!firstError && problem.severity == Severity::kError) firstError = &problem;
        const Problem& first = firstError ? *firstError : facts.problems.front();
        // The whole check line, message included, goes through TerminalText once, below.
        check += " (first: " + BlockPrefix(facts, first.block) + first.message + "; qev check lists all)";
    }
    std::fprintf(out, "  check: %s\n", qevmodel::TerminalText(check).c_str());
}

void PrintCheckText(const FileFacts& facts, std::FILE* out) {
    std::fprintf(out, "%s: %s\n", qevmodel::TerminalText(facts.path).c_str(), IntegritySummary(facts).c_str());
    PrintProblems(facts, out);
}

}  // namespace qevtool

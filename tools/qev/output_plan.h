// The outputs of one call, checked together before anything is written, so
// that no file of the call is replaced by another of its results: an output
// that is one of the call's inputs (view m.qev -o m.qev, or --out-dir holding
// a later input), or two outputs that are one file (--out-dir with two
// inputs of the same base name).
#ifndef QEV_TOOL_OUTPUT_PLAN_H
#define QEV_TOOL_OUTPUT_PLAN_H

#include <string>
#include <vector>

#include "output_file.h"

namespace qevtool {

struct PlannedOutput {
    std::string input;  // what it is made from
    std::string path;
    OutputName name;
};

// "" when output may be written as far as can be told before any work for
// it: a name qev derived that is a symbolic link may not (DerivedNameProblem's
// line). The save checks again as it opens the file.
std::string OutputProblem(const PlannedOutput& output);

// "" when the outputs are files of their own; else one line naming the first
// clash. Existing files are compared by identity (links followed, but not a
// derived name's own link, which is never written through), names that do
// not exist yet by their path with the folder's links resolved.
std::string FindOutputClash(const std::vector<std::string>& inputs, const std::vector<PlannedOutput>& outputs);

}  // namespace qevtool

#endif

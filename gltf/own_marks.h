// Whether a glTF file is one qev wrote, as it is now. qev's marks (extras and
// the _QEV_ attributes) restore what glTF cannot hold, but a tool that edited
// the file may have kept them while changing what they describe: renamed or
// dropped the helper root, merged two files, simplified, unwelded or
// dequantized a mesh. They are used only when every one of them still
// matches the file; otherwise the file is read as any other tool's.
#ifndef QEV_GLTF_OWN_MARKS_H
#define QEV_GLTF_OWN_MARKS_H

#include <string>
#include <vector>

#include "read_context.h"

namespace qevgltf {

// read: per node, whether its mesh is read (in the scene shown or qev's
// geostate scene). True when every mark matches. False with why empty when the
// file has no marks at all, else with why saying the first that does not
// match and where (a JSON pointer).
bool OwnMarksHold(const ReadContext& context, const std::vector<char>& read, std::string& why);

// qev's marks on an item, as one object (null when it has none), and their kind.
tinygltf::Value QevMarks(const tinygltf::Value& extras);
std::string MarkKind(const tinygltf::Value& extras);

}  // namespace qevgltf

#endif

// The self-contained viewer page: the built-in template with the header JSON,
// the model as base64 glb and the bundled script put in its places.
#ifndef QEV_TOOL_VIEWER_PAGE_H
#define QEV_TOOL_VIEWER_PAGE_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qevtool {

// False when this qev was built without the viewer (no node_modules at build time).
bool ViewerPageAvailable();

// The one-line reason view and preview cannot run in such a build.
std::string ViewerMissingMessage();

std::string MakeViewerPage(const nlohmann::json& header, const std::vector<unsigned char>& glb);

}  // namespace qevtool

#endif

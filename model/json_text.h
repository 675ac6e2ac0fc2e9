// The JSON type of the model JSON (qevhost and qev read and print it), and
// reading it from text; json_stream.h prints it.
//
// Numbers with a fraction are held as 32-bit floats, because every float the
// model carries is one: reading "0.1" then yields exactly the float nearest to
// 0.1 (parsed with strtof), never a double rounded a second time.
#ifndef QEV_MODEL_JSON_TEXT_H
#define QEV_MODEL_JSON_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qevmodel {

using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// Parses text; on failure returns false with a one-line reason.
bool ParseJson(const std::string& text, Json& json, std::string& error);

}  // namespace qevmodel

#endif

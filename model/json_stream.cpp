/*
 * Builds JSON text in text_ one member at a time, with a stack of Level records for the open
 * containers. BeforeMember writes what comes before each member (comma, newline and indent, quoted
 * key), Begin and End push and pop levels, and Item expands a whole Json value through those same
 * calls. Key must come before each member of an object, because BeforeMember reads key_. Flush
 * hands text to the file in pieces of at least 64 KiB and once the outermost container closes;
 * with a string target file_ is null, so the text only grows.
 */
#include "json_stream.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qevmodel {
namespace {

// nlohmann's text with DEL and the C1 controls (U+0080-U+009F) escaped too, as
// it escapes C0: a report printed to a terminal carries no raw control.
void AppendWithoutControls(const std::string& dumped, std::string& out) {
    for (size_t i = 0; i < dumped.size(); ++i) {
        const unsigned char c = (unsigned char)dumped[i];
        const bool c1 = c == 0xC2 && i + 1 < dumped.size() && (unsigned char)dumped[i + 1] >= 0x80 &&
                        (unsigned char)dumped[i + 1] <= 0x9F;
        if (c == 0x7F || c1) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c1 ? (unsigned char)dumped[++i] : c);
            out += escaped;
        } else {
            out += (char)c;
        }
    }
}

bool HoldsObject(const Json& json) {
    if (json.is_object()) return true;
    if (!json.is_array()) return false;
    for (const auto& item : json)
        if (HoldsObject(item)) return true;
    return false;
}

// Only the members are looked at, not the container itself: {"a": [1, 2]} goes on one line, and
// {"a": {}} or {"a": [{}]} spreads over lines.
bool PrintsOnOneLine(const Json& json) {
    for (const auto& member : json.items())
        if (HoldsObject(member.value())) return false;
    return true;
}

}  // namespace

std::string ShortestFloatText(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, result.ptr);
    // "1" or "-0" would read back as an integer and lose a negative zero.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

void JsonStream::Flush(bool whole) {
    static constexpr size_t kPieceSize = 64 * 1024;
    // With whole false, the write is held back until at least kPieceSize bytes are pending. With
    // no file, text_ is the caller's string and stays as it is.
    if (!file_ || text_.empty() || (!whole && text_.size() < kPieceSize)) return;
    std::fwrite(text_.data(), 1, text_.size(), file_);
    text_.clear();
}

void JsonStream::BeforeMember() {
    if (levels_.empty()) return;
    Level& level = levels_.back();
    // A multi-line container puts ",\n" before each member after the first, with two spaces of
    // indent per open level. A one-line container uses ", ".
    if (!level.empty) text_ += level.multiLine ? "," : ", ";
    if (level.multiLine) {
        text_ += '\n';
        text_.append(levels_.size() * 2, ' ');
    }
    if (level.isObject) {
        AppendWithoutControls(Json(key_).dump(), text_);
        text_ += ": ";
    }
    level.empty = false;
}

void JsonStream::Begin(bool isObject, bool multiLine) {
    BeforeMember();
    text_ += isObject ? '{' : '[';
    levels_.push_back(Level{isObject, multiLine, true});
}

void JsonStream::BeginObject(bool multiLine) { Begin(true, multiLine); }
void JsonStream::BeginArray(bool multiLine) { Begin(false, multiLine); }

JsonStream& JsonStream::Key(const std::string& key) {
    key_ = key;
    return *this;
}

void JsonStream::Item(const Json& value) {
    if (value.is_structured()) {
        // A nested container's layout is chosen from its own contents, so a multi-line array can
        // still hold one-line vertex objects.
        Begin(value.is_object(), !PrintsOnOneLine(value));
        for (const auto& member : value.items()) {
            if (value.is_object()) key_ = member.key();
            Item(member.value());
        }
        End();
        return;
    }
    BeforeMember();
    if (value.is_number_float()) {
        const float number = value.get<float>();
        // Non-finite floats have no JSON number; the model JSON spells them as
        // strings before they get here, so this is only a guard.
        text_ += std::isfinite(number) ? ShortestFloatText(number) : "null";
    } else {
        AppendWithoutControls(value.dump(), text_);
    }
}

void JsonStream::Value(const Json& value) {
    Item(value);
    // The text is flushed whole only when this item was the entire document. Inside a container it
    // waits for a full piece.
    Flush(levels_.empty());
}

void JsonStream::RawValue(const std::string& text) {
    BeforeMember();
    AppendWithoutControls(text, text_);
    Flush(levels_.empty());
}

void JsonStream::End() {
    const Level level = levels_.back();
    levels_.pop_back();
    // A container must be open. A non-empty multi-line container closes on its own line, indented
    // to the parent's depth, and an empty one prints as {} or [].
    if (!level.empty && level.multiLine) {
        text_ += '\n';
        text_.append(levels_.size() * 2, ' ');
    }
    text_ += level.isObject ? '}' : ']';
    Flush(levels_.empty());
}

void JsonStream::Finish() {
    text_ += '\n';
    Flush();
}

}  // namespace qevmodel

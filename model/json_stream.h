// JSON text written as it is produced, member by member: a report of a large
// model then costs the memory of its largest item, not of the whole document.
// The one JSON printer of the tools.
//
// Layout: a container goes on one line unless something inside it is an
// object, so vertices, triangles and dialog records read one per line. A
// stream cannot look ahead, so the caller says which a container is when it
// opens it (an empty one prints as {} or [] either way); a whole item given
// to Value is laid out by the same rule. Floats print in the shortest form
// that reads back to the same float, with ".0" when that form has no
// fraction or exponent (so -0.0 stays negative and the value a float).
#ifndef QEV_MODEL_JSON_STREAM_H
#define QEV_MODEL_JSON_STREAM_H

#include <cstdio>
#include <string>
#include <vector>

#include "json_text.h"

namespace qevmodel {

class JsonStream {
public:
    // Bytes go to out a piece at a time, and whole at the end of the document
    // and when the stream goes.
    explicit JsonStream(std::FILE* out) : file_(out), text_(own_) {}
    // Bytes are appended to out.
    explicit JsonStream(std::string& out) : text_(out) {}
    ~JsonStream() { Flush(); }
    JsonStream(const JsonStream&) = delete;
    JsonStream& operator=(const JsonStream&) = delete;

    void BeginObject(bool multiLine);
    void BeginArray(bool multiLine);
    // Names the next member of the open object.
    JsonStream& Key(const std::string& key);
    // A whole item, laid out by the rule above at this depth.
    void Value(const Json& value);
    // An item already in its printed form (a flat one, for lists too long to
    // build a document per item); DEL and C1 escaped in it as in Value.
    void RawValue(const std::string& text);
    void End();
    // Ends the document with its newline.
    void Finish();

private:
    struct Level {
        bool isObject;
        bool multiLine;
        bool empty;
    };
    void BeforeMember();
    void Begin(bool isObject, bool multiLine);
    void Item(const Json& value);
    // Hands what is made to the file: always when whole, else once a piece is full.
    void Flush(bool whole = true);

    std::FILE* file_ = nullptr;
    std::string own_;
    std::string& text_;
    std::vector<Level> levels_;
    std::string key_;
};

// The shortest text of a float as the stream writes it, without the
// non-finite cases (callers print those as strings).
std::string ShortestFloatText(float value);

}  // namespace qevmodel

#endif

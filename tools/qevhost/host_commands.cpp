/*
 * Runs a QEV plug-in for qevhost and builds its outcome. RunHost sends info to RunInfo, which
 * loads the importer and then the exporter found beside the host and puts each one's type and
 * title into a report string. Import and export go to RunPlugInCommand, which may read a model,
 * loads one plug-in, sets the dialog's answer, calls Execute and unloads, then streams the result,
 * recorded dialogs, message boxes and model to standard output. Any read or load failure returns
 * kHostError with the error text and no report.
 */
#include "host_commands.h"

#include <cstring>

#include "host_platform.h"
#include "model_json.h"

namespace qevhost {

using qevmodel::Json;
using qevmodel::JsonStream;
using qevmodel::Latin1ToUtf8;
using qevmodel::WriteModelJson;
using qevmodel::WriteModelSummaryJson;
using qevmodel::ReadModelFile;

namespace {

const char kImporterBase[] = "msQevImporter";
const char kExporterBase[] = "msQevExporter";

// GetTitle's buffer is 64 bytes; never read past it even without a terminator.
std::string TitleOf(cMsPlugIn* plugIn) {
    const char* title = plugIn->GetTitle();
    if (!title) return "";
    // The plug-in's text is Latin-1 bytes, converted so that the JSON holds UTF-8.
    return Latin1ToUtf8(std::string(title, strnlen(title, 64)));
}

Json DialogsToJson() {
    Json dialogs = Json::array();
    for (const DialogRequest& request : RecordedDialogRequests()) {
        Json filter = Json::array();
        // Strings the plug-in passed to its dialog are Latin-1 like the title, and are converted
        // the same way.
        for (const std::string& item : request.filter) filter.push_back(Latin1ToUtf8(item));
        Json json = Json::object();
        json["function"] = request.function;
        json["title"] = Latin1ToUtf8(request.title);
        json["flags"] = request.flags;
        json["filter"] = std::move(filter);
        json["default_extension"] = Latin1ToUtf8(request.defaultExtension);
        json["struct_size"] = request.structSize;
        json["max_file"] = request.maxFile;
        dialogs.push_back(std::move(json));
    }
    return dialogs;
}

Json MessageBoxesToJson() {
    Json boxes = Json::array();
    for (const MessageBoxShown& box : RecordedMessageBoxes()) {
        Json json = Json::object();
        json["text"] = Latin1ToUtf8(box.text);
        json["caption"] = Latin1ToUtf8(box.caption);
        json["style"] = box.style;
        boxes.push_back(std::move(json));
    }
    return boxes;
}

HostOutcome HostError(const std::string& error) {
    HostOutcome outcome;
    outcome.exitStatus = kHostError;
    outcome.error = error;
    return outcome;
}

// When CreatePlugIn gives no object the library is unloaded here, so the caller has to unload only
// after success.
bool LoadPlugIn(const std::string& path, PlugInLibrary& library, cMsPlugIn*& plugIn, std::string& error) {
    if (!LoadPlugInLibrary(path, library, error)) return false;
    plugIn = library.createPlugIn();
    if (plugIn) return true;
    error = "CreatePlugIn of " + path + " returned no object";
    UnloadPlugInLibrary(library);
    return false;
}

HostOutcome RunInfo() {
    Json report = Json::object();
    const struct {
        const char* key;
        const char* base;
    } plugIns[] = {{"importer", kImporterBase}, {"exporter", kExporterBase}};
    for (const auto& entry : plugIns) {
        const std::string path = PlugInBesideHost(entry.base);
        PlugInLibrary library;
        cMsPlugIn* plugIn = nullptr;
        std::string error;
        // If the exporter fails after the importer loaded, the importer's entry is dropped and the
        // whole command ends with status 2.
        if (!LoadPlugIn(path, library, plugIn, error)) return HostError(error);
        Json json = Json::object();
        json["library"] = path;
        json["type"] = plugIn->GetType();
        json["title"] = TitleOf(plugIn);
        // The object is destroyed before its library is unloaded, since its code lives in that
        // library.
        library.destroyPlugIn(plugIn);
        UnloadPlugInLibrary(library);
        report[entry.key] = std::move(json);
    }
    HostOutcome outcome;
    outcome.exitStatus = kExecuteSucceeded;
    JsonStream stream(outcome.report);
    stream.Value(report);
    stream.Finish();
    return outcome;
}

HostOutcome RunPlugInCommand(const HostOptions& options) {
    msModel model;
    std::string error;
    // Without a model path the model stays default-constructed; export always has one, since
    // MODEL.json is a required operand.
    if (!options.modelPath.empty() && !ReadModelFile(options.modelPath, model, error)) return HostError(error);

    const bool importing = options.command == Command::kImport;
    const std::string path =
        options.plugInPath.empty() ? PlugInBesideHost(importing ? kImporterBase : kExporterBase) : options.plugInPath;
    PlugInLibrary library;
    cMsPlugIn* plugIn = nullptr;
    if (!LoadPlugIn(path, library, plugIn, error)) return HostError(error);

    // The answer is set before Execute, which is when the plug-in opens its file dialog.
    if (options.cancel) CancelFileDialog();
    else AnswerFileDialogWith(options.qevPath);
    // With --null-model the plug-in gets nullptr, and the report still writes the untouched model.
    const int result = plugIn->Execute(options.nullModel ? nullptr : &model);
    library.destroyPlugIn(plugIn);
    UnloadPlugInLibrary(library);

    // Written as a stream: a model of a million meshes must not be held a
    // second time as one JSON document.
    JsonStream report(stdout);
    report.BeginObject(true);
    report.Key("result").Value(result);
    report.Key("destroy_calls").Value(model.destroyCalls);
    report.Key("dialogs").Value(DialogsToJson());
    report.Key("message_boxes").Value(MessageBoxesToJson());
    report.Key("model");
    if (options.summary) WriteModelSummaryJson(report, model);
    else WriteModelJson(report, model);
    report.End();
    report.Finish();

    HostOutcome outcome;
    // Any nonzero result counts as failed: both -1 and 5 give kExecuteFailed.
    outcome.exitStatus = result == 0 ? kExecuteSucceeded : kExecuteFailed;
    return outcome;  // the report is out already
}

}  // namespace

HostOutcome RunHost(const HostOptions& options) {
    // Import and export leave the switch and share RunPlugInCommand.
    switch (options.command) {
    case Command::kInfo:
        return RunInfo();
    case Command::kImport:
    case Command::kExport:
        break;
    }
    return RunPlugInCommand(options);
}

}  // namespace qevhost

/*
 * Turns text into a JSON object for the record templates, folding the parser's message and byte
 * offset into one string, and logs field problems as warnings. Valid JSON that isn't an object,
 * such as [1], is refused too.
 */
#include "engine/resources/Records.h"

#include "engine/core/Log.h"
#include "engine/resources/JsonText.h"

namespace Engine::Records {

bool ParseText(std::string_view text, Json& out, std::string& error) {
    JsonTextError fault;
    if (!ParseJsonText(text, out, fault)) {
        error = fault.message + " at byte " + std::to_string(fault.offset);
        return false;
    }
    if (!out.is_object()) {
        error = std::string("expected a JSON object, got ") + out.type_name();
        return false;
    }
    return true;
}

void ReportErrors(std::string_view source, const std::vector<FieldError>& errors) {
    for (const FieldError& error : errors) Log::Warning(std::string(source) + ": " + error.ToString());
}

}  // namespace Engine::Records

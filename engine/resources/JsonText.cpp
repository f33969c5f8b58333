#include "engine/resources/JsonText.h"

#include "engine/resources/ContentLimits.h"

namespace Engine {

namespace {

/// nlohmann's own document builder with two changes: a container nested too deep stops the parse
/// before it is built, and a fault is recorded (message and byte) instead of thrown.
class LimitedDomBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    LimitedDomBuilder(Json& root, JsonTextError& error) : Base(root, false), error(error) {}

    bool tooDeep = false;

    bool start_object(std::size_t elements) { return Enter() && Base::start_object(elements); }
    bool start_array(std::size_t elements) { return Enter() && Base::start_array(elements); }
    bool end_object() {
        --depth;
        return Base::end_object();
    }
    bool end_array() {
        --depth;
        return Base::end_array();
    }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
        // nlohmann reports the byte after the fault and prefixes "[json.exception...] parse
        // error at line 1, column 2: "; the caller says where, so only the reason is kept.
        std::string reason = ex.what();
        if (auto at = reason.find("] "); at != std::string::npos) reason.erase(0, at + 2);
        if (reason.starts_with("parse error"))
            if (auto at = reason.find(": "); at != std::string::npos) reason.erase(0, at + 2);
        std::size_t at = position > 0 ? position - 1 : 0;
        if (reason.starts_with("number overflow")) {
            // Reported once the whole number has been read; point at its start.
            reason = "number " + token + " is too large";
            at = position >= token.size() ? position - token.size() : 0;
        }
        error = {at, "JSON syntax error: " + reason};
        return Base::parse_error(position, token, ex);
    }

private:
    bool Enter() {
        if (++depth <= ContentLimits::maxJsonDepth) return true;
        tooDeep = true;
        return false;
    }

    JsonTextError& error;
    int depth = 0;
};

/// The byte at which containers first nest deeper than the limit.
std::size_t DeepOffset(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > ContentLimits::maxJsonDepth) return i;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return 0;
}

}  // namespace

bool ParseJsonText(std::string_view text, Json& out, JsonTextError& error) {
    out = Json();
    LimitedDomBuilder builder(out, error);
    if (Json::sax_parse(text.begin(), text.end(), &builder) && !builder.is_errored()) return true;
    if (builder.tooDeep)
        error = {DeepOffset(text), "nested deeper than " + std::to_string(ContentLimits::maxJsonDepth) +
                                       " levels of arrays and objects"};
    else if (error.message.empty())
        error = {0, "JSON syntax error"};
    out = Json();
    return false;
}

}  // namespace Engine

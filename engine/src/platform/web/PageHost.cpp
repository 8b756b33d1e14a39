/*
 * Forwards calls by name to the page's object on `Module`, looked up afresh each time, so what the
 * page installs later is still found.
 */
#include "engine/PageHost.h"

#include <emscripten.h>

#include "engine/ProgramSettings.h"

namespace eng {

namespace {

// clang-format off
EM_JS(void, callPageMethod, (const char* object, const char* method, const char* first, const char* second, const char* third), {
    const host = Module[UTF8ToString(object)];
    const name = UTF8ToString(method);
    if (host && typeof host[name] === 'function') {
        // A null argument reaches the page as an empty string.
        host[name](first ? UTF8ToString(first) : "", second ? UTF8ToString(second) : "",
                   third ? UTF8ToString(third) : "");
    }
});
// A missing object or method answers false, like a refusal; a returned promise would count as
// true.
EM_JS(bool, askPageMethod, (const char* object, const char* method), {
    const host = Module[UTF8ToString(object)];
    const name = UTF8ToString(method);
    return !!(host && typeof host[name] === 'function' && host[name]());
});
// clang-format on

}  // namespace

void callPageHost(const char* method, const char* first, const char* second, const char* third) {
    // The pointers need only last for this call: UTF8ToString copies the text.
    callPageMethod(getProgramSettings().pageHostObject.c_str(), method, first, second, third);
}

bool askPageHost(const char* method) {
    return askPageMethod(getProgramSettings().pageHostObject.c_str(), method);
}

}  // namespace eng

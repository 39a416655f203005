// The C exports of libHwParams.so (see include/tarvel/HwParams.h).
#include "tarvel/HwParams.h"

#include "companions/HwParams/LaunchTextStore.h"

#include <mutex>
#include <string>

namespace {

std::mutex g_lastTextMutex;
// The text handed out by the last GetParams; it lives here until the next call.
std::u16string g_lastText;

} // namespace

TARVEL_COMPANION_EXPORT int32_t GetParams(const char16_t** text)
{
    if (!text)
        return -1;
    static_assert(LaunchTextStore::kMaxLength == HWPARAMS_MAX_LENGTH);
    try {
        std::optional<std::u16string> taken = LaunchTextStore::take();
        std::lock_guard lock(g_lastTextMutex);
        g_lastText = taken.value_or(std::u16string());
        *text = g_lastText.c_str();
        return taken ? 0 : -1;
    } catch (...) {
        *text = u"";
        return -1;
    }
}

TARVEL_COMPANION_EXPORT int32_t SetParams(const char16_t* text)
{
    try {
        std::u16string value;
        if (text) {
            std::size_t length = 0;
            while (text[length] != u'\0') {
                if (++length > LaunchTextStore::kMaxLength)
                    return -1;
            }
            value.assign(text, length);
        }
        return LaunchTextStore::store(value) ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

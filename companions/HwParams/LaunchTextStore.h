#pragma once
// The per-user store behind GetParams/SetParams: one file "params" in a private folder
// ($XDG_RUNTIME_DIR/tarvel, else ${TMPDIR:-/tmp}/tarvel-<uid>), mode 0600, holding the text
// as UTF-16 code units. The folder is refused unless it is a real folder of this user that
// nobody else may enter. Writes replace the file atomically; a read claims the file by
// renaming it first, so two readers never both get the same text.
#include <optional>
#include <string>

class LaunchTextStore {
public:
    // The private folder, created when missing; empty when it cannot be used.
    static std::string folder();
    // The file inside it; empty when the folder cannot be used.
    static std::string filePath();

    // Replaces the stored text; an empty text removes it. False when it cannot be stored.
    static bool store(const std::u16string& text);
    // The stored text, removed from the store; empty when there is none, nullopt when the
    // store cannot be used.
    static std::optional<std::u16string> take();

    // Longest text kept, in UTF-16 code units.
    static constexpr std::size_t kMaxLength = 1048576;
};

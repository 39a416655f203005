#pragma once
// One entry of a language dictionary: the translated text of a source text.
#include <QString>

struct TKLanguage {
    QString TRA_DUCC;
};

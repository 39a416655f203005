#pragma once
// A report component whose memo texts the language passes translate. A report class
// derives from its QObject base and from this interface; the passes find it with
// dynamic_cast. Only memos of the plain memo class are translated: derived memo kinds
// (rich text, formatted, ...) keep their texts.
#include <QString>

class IKLngReport {
public:
    virtual ~IKLngReport();

    virtual int lngMemoCount() const = 0;
    // True when memo i is of the plain memo class itself, not of a class derived from it.
    virtual bool lngMemoIsPlain(int index) const = 0;
    virtual QString lngMemoText(int index) const = 0;
    virtual void setLngMemoText(int index, const QString& text) = 0;
};

#pragma once
// Variant helpers over QVariant.
//  - "empty" (unassigned) is an invalid QVariant: QVariant().
//  - "null" is a QVariant holding std::nullptr_t: var::null(). Database nulls are null.
//  - a variant array is a QVariantList.
// QVariant::isNull() is true for both and must not be used to tell them apart.
#include <QVariant>
#include <QVariantList>

namespace var {

inline QVariant empty() { return QVariant(); }
inline QVariant null() { return QVariant::fromValue(nullptr); }

inline bool isEmpty(const QVariant& v) { return !v.isValid(); }
inline bool isNull(const QVariant& v) { return v.typeId() == QMetaType::Nullptr; }
// Empty or null: no value at all.
inline bool isNullOrEmpty(const QVariant& v) { return !v.isValid() || v.typeId() == QMetaType::Nullptr; }
inline bool isArray(const QVariant& v) { return v.typeId() == QMetaType::QVariantList; }

// Integer kinds (signed and unsigned 8..64-bit) and float kinds (float, double).
bool isIntegerKind(const QVariant& v);
bool isFloatKind(const QVariant& v);
bool isTextKind(const QVariant& v);
bool isDateTimeKind(const QVariant& v);

// Builds a variant array from the arguments.
template <typename... Args>
QVariantList array(Args&&... args) { return QVariantList{QVariant::fromValue(std::forward<Args>(args))...}; }

} // namespace var

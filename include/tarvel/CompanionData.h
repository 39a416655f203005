/* CompanionData: the module's data, lent to a companion library for one call.
 *
 * A companion that reads or writes rows of the application server never sees the module's
 * own objects. The module hands it a TarvelCompanionData: an opaque session handle (the
 * module's connection) and a table of C functions over it. Through the table a companion
 * prepares a statement of a provider, binds its ":NAME" parameters, runs it, reads the
 * field names, types and rows, and may change rows and apply the changes.
 *
 *     const TarvelCompanionData* d = data;
 *     if (!d || d->size < sizeof(TarvelCompanionData) || d->version < 1)
 *         return 1;                                      // not a table this library knows
 *     TarvelDataStatement* s = d->prepare(d->session, u"DtsPGnNotas", u"SELECT ... :FORM");
 *     TarvelDataValue form = {TARVEL_DATA_TEXT, u"FRMBIZELCU", 0, 0.0};
 *     if (!s || d->setParam(s, u"FORM", &form) != 0 || d->open(s) != 0) {
 *         report(d->lastError(d->session));             // the provider's message
 *         ...
 *     }
 *     for (int32_t row = 0; row < d->rowCount(s); ++row) {
 *         TarvelDataValue v;
 *         d->value(s, row, 0, &v);                       // v.text until the next call on s
 *     }
 *     d->close(s);                                       // exactly once per prepared statement
 *
 * Ownership and lifetime
 *   - The table and its session belong to the module. They stay valid until the companion
 *     function they were passed to returns; a companion keeps neither past that.
 *   - A statement returned by prepare belongs to the companion, which closes it exactly once
 *     (close of a null statement does nothing), before its function returns. A session
 *     whose call ended closes the statements left open.
 *   - Texts the companion passes in stay the companion's; the module copies what it keeps.
 *   - Texts the module returns stay the module's: a parameter name until the statement is
 *     closed, a field name until it is opened again or closed, a value's text until the
 *     next call on the same statement, the last error until the next call on the same
 *     session or its statements. Copy them to keep them.
 *   - Calls are made on the thread the companion was called on (the GUI thread). No
 *     exception crosses the table: each call reports failure by its result and leaves the
 *     reason in lastError.
 *
 * Lent rows
 *   A function may also receive a statement the module lends over rows it already holds
 *   (the form's main dataset). It is open: the companion reads its fields, types, row count
 *   and values with the same calls, without a server call; setParam, open, the changes and
 *   applyUpdates fail on it, and close does nothing. It stays valid until the function
 *   returns.
 *
 * Versioning
 *   `size` is sizeof(TarvelCompanionData) as the module was built and `version` the
 *   TARVEL_COMPANION_DATA_VERSION it implements. Later versions only append members at the
 *   end, so a companion reads a member only when the table's size covers it (offsetof +
 *   sizeof <= size) and refuses a table smaller than the members it needs.
 *
 * Values
 *   A TarvelDataValue carries its type and a canonical text, the same whatever the user's
 *   formats: integers in decimal, floats with '.' and the digits needed to read them back,
 *   booleans "1" and "0", dates "yyyy-MM-dd", times "HH:mm:ss.zzz", date-times
 *   "yyyy-MM-ddTHH:mm:ss.zzz" (the wall-clock time as stored, no zone), binary as base64,
 *   a null as "". Numbers are also given in `integer` (integers, booleans) and `number`
 *   (integers, floats). A value given to the module (setParam, setValue, appendRow) is
 *   read from `text` for text, date, time, date-time and binary types, from `integer` for
 *   integers and booleans, from `number` for floats; a null is TARVEL_DATA_NULL.
 */
#pragma once

#include "tarvel/Companion.h"

#define TARVEL_COMPANION_DATA_VERSION 2

typedef struct TarvelDataSession TarvelDataSession;
typedef struct TarvelDataStatement TarvelDataStatement;

/* The type of a field or a value. */
enum {
    TARVEL_DATA_NULL = 0,     /* a value: null; a field: of a type not listed here */
    TARVEL_DATA_TEXT = 1,     /* text and memo */
    TARVEL_DATA_INTEGER = 2,  /* 16-, 32- and 64-bit integers */
    TARVEL_DATA_FLOAT = 3,    /* floating point and currency */
    TARVEL_DATA_BOOLEAN = 4,
    TARVEL_DATA_DATE = 5,
    TARVEL_DATA_TIME = 6,
    TARVEL_DATA_DATETIME = 7,
    TARVEL_DATA_BINARY = 8
};

typedef struct TarvelDataValue {
    int32_t type;          /* one of TARVEL_DATA_* */
    const char16_t* text;  /* canonical text, NUL-terminated; never null in a value read */
    int64_t integer;
    double number;
} TarvelDataValue;

/* The mailbox of the session's user (version 2): display name, address (also the SMTP
 * login) and password, each NUL-terminated and never null. The texts stay the module's until
 * the next mailbox call or the end of the companion function's call; the password is
 * cleared then. A companion uses the password
 * only to send mail, and never shows, logs or keeps it. */
typedef struct TarvelMailbox {
    const char16_t* name;
    const char16_t* address;
    const char16_t* password;
} TarvelMailbox;

typedef struct TarvelCompanionData {
    uint32_t size;
    uint32_t version;
    TarvelDataSession* session;

    /* A statement of the named provider with its command text (":NAME" placeholders become
     * its parameters, unbound). Null when the connection cannot serve it. */
    TarvelDataStatement* (*prepare)(TarvelDataSession* session, const char16_t* provider,
                                    const char16_t* commandText);
    /* The statement's parameters, each name once, in order of first use. */
    int32_t (*paramCount)(TarvelDataStatement* statement);
    const char16_t* (*paramName)(TarvelDataStatement* statement, int32_t index);
    /* Binds a parameter; nonzero when the statement has no parameter of that name. */
    int32_t (*setParam)(TarvelDataStatement* statement, const char16_t* name, const TarvelDataValue* value);
    /* Runs the statement on the server and takes its rows; nonzero on failure (a parameter
     * left unbound is a failure). Opening again runs it again. */
    int32_t (*open)(TarvelDataStatement* statement);

    /* The fields and rows of an open statement; -1 and null when it is not open or the
     * index is out of range. */
    int32_t (*fieldCount)(TarvelDataStatement* statement);
    const char16_t* (*fieldName)(TarvelDataStatement* statement, int32_t field);
    int32_t (*fieldType)(TarvelDataStatement* statement, int32_t field);
    int32_t (*rowCount)(TarvelDataStatement* statement);
    /* Fills *out with one value; nonzero (and *out untouched) when out of range. */
    int32_t (*value)(TarvelDataStatement* statement, int32_t row, int32_t field, TarvelDataValue* out);

    /* Changes, kept in the statement until applyUpdates. setValue changes one value of a
     * row; appendRow adds a row with the first `count` fields set from `values` (the rest
     * null) and gives its row index, or -1; deleteRow removes a row. Nonzero on failure. */
    int32_t (*setValue)(TarvelDataStatement* statement, int32_t row, int32_t field, const TarvelDataValue* value);
    int32_t (*appendRow)(TarvelDataStatement* statement, const TarvelDataValue* values, int32_t count);
    int32_t (*deleteRow)(TarvelDataStatement* statement, int32_t row);
    /* Sends the changes to the provider in one transaction: 0 when every change was
     * applied (the rows then hold the values the server stored), otherwise the number of
     * rows refused, with the first refusal in lastError; refused changes stay pending. */
    int32_t (*applyUpdates)(TarvelDataStatement* statement);

    /* Frees the statement, its rows and its pending changes. */
    void (*close)(TarvelDataStatement* statement);

    /* What went wrong in the last failed call on the session or its statements; "" when
     * the last call succeeded. */
    const char16_t* (*lastError)(TarvelDataSession* session);
    /* Version 2. Fills *out with the mailbox of the session's own user, as the server hands
     * it to that user's session only; nonzero on failure (the reason in lastError). */
    int32_t (*mailbox)(TarvelDataSession* session, TarvelMailbox* out);
} TarvelCompanionData;

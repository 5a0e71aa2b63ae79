#pragma once

// What the style manager does to a document, as pure functions from a document to a
// new one: rename, duplicate, delete and import styles. Lines follow their style:
// a renamed or deleted style's lines (and the override blocks that reset to it by
// name) move to the new name or to the style chosen for them, so no line is left
// on a style the document does not have.

#include "ass/ass_document.h"

#include <QList>
#include <QString>

namespace lirenna {

namespace StyleManagement {

enum class NameProblem {
    none,
    empty,
    comma, // a comma would split the style line in the file and shift its fields
    taken,
};

// Whether a (trimmed) name can be given to a style of document.
NameProblem checkName(const AssDocument& document, const QString& name);

// The document with style from renamed to to (trimmed), in the same place; every
// line on it and every "\r" naming it follows. Null when from is not a style of the
// document or to cannot be used (checkName), or both are the same.
AssDocumentPtr rename(const AssDocument& document, const QString& from, const QString& to);

// The first free name of the form "<name> 2", "<name> 3", …
QString copyName(const AssDocument& document, const QString& name);

// The document with a copy of style name under copyName(), right after it. Null
// when the document has no such style.
AssDocumentPtr duplicate(const AssDocument& document, const QString& name);

// The document without style name; its lines, and the "\r" naming it, move to
// linesTo. Null when either is not a style of the document or they are the same.
AssDocumentPtr remove(const AssDocument& document, const QString& name, const QString& linesTo);

// The document with the styles added; a style of a name the document has replaces
// it in its place. Styles with unusable names (empty, with a comma) are left out.
// Null when nothing would change.
AssDocumentPtr import(const AssDocument& document, const QList<AssStylePtr>& styles);

// text with every "\r<from>" of its override blocks naming to instead.
QString retargetResets(const QString& text, const QString& from, const QString& to);

} // namespace StyleManagement

} // namespace lirenna

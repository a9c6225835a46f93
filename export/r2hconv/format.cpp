/*
 * Resets the character or paragraph parts of a Format and compares two formats member by member.
 */
#include "export/r2hconv/format.h"

namespace dovrel::r2h {

void Format::ResetText() {
    // caps is cleared with the rest even though DiffersFrom ignores it.
    hidden = caps = bold = italic = underline = superscript = subscript = strike = false;
    // These values match the members' defaults.
    fontNumber = -1;
    pointSize = -1;
    colour = "none";
}

void Format::ResetPar() {
    alignRight = false;
    alignCentre = false;
}

bool Format::DiffersFrom(const Format& other) const {
    return hidden != other.hidden || bold != other.bold || italic != other.italic || underline != other.underline ||
           superscript != other.superscript || subscript != other.subscript || strike != other.strike ||
           fontNumber != other.fontNumber || colour != other.colour || pointSize != other.pointSize ||
           alignRight != other.alignRight || alignCentre != other.alignCentre;
}

}  // namespace dovrel::r2h

// Escaping of the texts the browser-voting payloads carry. Every value put
// into a payload goes through xmlEscape; the entity pair HtmlEncode and
// HtmlDecode is what the service itself uses for university names.
#pragma once

#include <QString>

namespace WebVoting {

// The value as it may stand inside a double-quoted XML attribute or as
// element text: "&", the double quote, "<" and ">" become their entities,
// TAB, LF and CR numeric references (so an attribute keeps them), and other
// characters XML does not allow are dropped. Ordinary values stay as they
// are, byte for byte.
QString xmlEscape(const QString &value);

} // namespace WebVoting

namespace modGeneralFunctions {

// "&" -> "&amp;", '"' -> "&quot;", "<" -> "&lt;", ">" -> "&gt;", in this
// order; nothing else.
QString HtmlEncode(const QString &text);
// The four entities back, in one pass ("&amp;lt;" gives "&lt;"); entity
// names are matched in lower case only, as the service writes them.
QString HtmlDecode(const QString &text);

} // namespace modGeneralFunctions

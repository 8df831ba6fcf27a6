// The browser-voting service's configuration file "Web_Voting_Config.Xml"
// (found by modGeneralFunctions::GetXmlFile): the root's first element is the
// service element (wsHost, wsNameSpace, AuthFlag, AuthUsr, AuthPwd,
// ShowRemoteOption), its second and last the instructor's saved login
// (InstDetails: UserName, Pwd, AutoSave; Base64). Its values are read as
// they stand at the moment of use, but the file is read again only once it
// has changed, so an edit takes effect at the next use while whatever the
// file holds costs one reading per change (a web session keeps what its
// start read, see BrowserVoting). The program never creates the file; it
// only stores the login in it.
//
// The file decides where the instructor's password goes, so it is read as a
// course file: through links (the file's own, or a "Resources" folder that
// is one) only when they lead to a file inside the course folder.
#pragma once

#include "webvoting/xmltree.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace WebVoting {

// Everything one call needs of the file, read at once.
struct WebConfig
{
    QString host;      // wsHost, trimmed
    QString nameSpace; // wsNameSpace, trimmed
    bool authFlag = false;
    QString authUser; // decoded
    QString authPassword; // decoded
    bool showRemoteOption = false;
    QString userName; // the saved login, decoded
    QString password; // decoded
    // Why the file could not be used, in plain words ("it is not
    // well-formed XML: ...", "it has a document type declaration ...",
    // "it is a link that leads out of the course folder"),
    // the values then being the defaults; empty when it was read or there
    // is no file. Browser voting cannot work while it is set.
    QString problem;
};

// The file's values; defaults when it is missing, unreadable or not
// well-formed (`problem` says why; the reason is logged, naming the file).
// The file is read again only when it, where a link in its place leads, or
// the course folder has changed since the last reading (by its stamp:
// FolderItemExtensions::FileStamp; for a file changed within seconds before
// that reading, by its bytes), so the reason is logged once per change.
WebConfig readWebConfig(const QString &path);

// The configuration document with the login stored in it as
// SaveInstructorDetails stores it, and every other byte kept: namespace
// prefixes and declarations, comments, layout and the document's encoding
// stay as they are; only the login element's start tag is written anew (or
// the element added before the root's end). Nothing, with the reason in
// `why`, when the document cannot be read or the result would not read
// back as the same document with the new login.
std::optional<QByteArray> documentWithLogin(const QByteArray &document, const QString &email,
                                            const QString &password, bool savePassword, QString *why = nullptr);

// Base64 in the standard alphabet, broken into lines of 76 characters (LF).
QByteArray base64Lines(const QByteArray &bytes);
// Base64 with line breaks and blanks ignored; nothing when the text holds
// anything else.
std::optional<QByteArray> fromBase64Lines(const QByteArray &text);

} // namespace WebVoting

namespace modGeneralFunctions {

// The configuration file's root element, read anew; nothing when the file is
// missing or not well-formed. The program's own reads go through
// WebVoting::readWebConfig.
std::optional<WebVoting::XmlElement> ReadXML();
QString FetchHostAddress();
QString FetchNamespace();
bool FetchAuthFlag();
// The Base64 texts of AuthUsr and AuthPwd, trimmed.
QString FetchAuthUser();
QString FetchAuthPwd();
bool CheckEnableRemote();
// The saved login, decoded.
QString FetchUserName();
QString FetchPassword();

// Stores the instructor's login after a successful registration: the e-mail
// address trimmed and lower-cased, the password trimmed (or empty when it is
// not to be saved), in Base64, with AutoSave "True"/"False". The login
// element is the one the readers read: the root's last element when it has
// two or more, otherwise a new "InstDetails" element appended (after an
// empty service element when the root had none); the rest of the file is
// kept as it stands (see WebVoting::documentWithLogin). The file is replaced
// whole, made readable by its owner alone, and read back before the result
// is true. False when there is no file, it cannot be read as a course file,
// the login cannot be stored in it so that it reads back, or it could not
// be written; `why` (when given) and the action log say which, without the
// secrets.
bool SaveInstructorDetails(const QString &email, const QString &password, bool savePassword,
                           QString *why = nullptr);

} // namespace modGeneralFunctions

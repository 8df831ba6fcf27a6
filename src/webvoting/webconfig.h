// The browser-voting service's configuration file "Web_Voting_Config.Xml"
// (found by modGeneralFunctions::GetXmlFile): the root's first element is the
// service element (wsHost, wsNameSpace, AuthFlag, AuthUsr, AuthPwd,
// ShowRemoteOption), its second and last the instructor's saved login
// (InstDetails: UserName, Pwd, AutoSave; Base64). Everything is read from the
// file at the moment of use; nothing is cached. The program never creates the
// file; it only stores the login in it.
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
    // The file is there but could not be read (not well-formed, too large,
    // no file): browser voting is on and cannot work.
    bool unreadable = false;
};

// The file's values; defaults when it is missing, unreadable or not
// well-formed (the last is logged).
WebConfig readWebConfig(const QString &path);

// Base64 in the standard alphabet, broken into lines of 76 characters (LF).
QByteArray base64Lines(const QByteArray &bytes);
// Base64 with line breaks and blanks ignored; nothing when the text holds
// anything else.
std::optional<QByteArray> fromBase64Lines(const QByteArray &text);

} // namespace WebVoting

namespace modGeneralFunctions {

// The configuration file's root element; nothing when the file is missing or
// not well-formed.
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
// empty service element when the root had none). The file is
// replaced whole and made readable by its owner alone. False when there is no
// file or it could not be written (logged, without the secrets).
bool SaveInstructorDetails(const QString &email, const QString &password, bool savePassword);

} // namespace modGeneralFunctions

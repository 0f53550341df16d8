#include "tunelib/kit/shell/shell_integration.h"

#include <cerrno>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/registry/registry.h"
#include "tunelib/kit/shell/key_file.h"

namespace reg = vantrel::registry;

namespace {

const QString kDefaults = QStringLiteral("Default Applications");
const QString kEntryGroup = QStringLiteral("Desktop Entry");
constexpr char kAudioShell[] = "AudioCD\\shell";
constexpr char kAudioVerb[] = "AudioCD\\shell\\play";
constexpr char kAudioCommand[] = "AudioCD\\shell\\play\\command";
constexpr char kTrackVerb[] = "cdafile\\shell\\play";
constexpr char kTrackCommand[] = "cdafile\\shell\\play\\command";
constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kRunValue[] = "Tunebay";
// Where the handlers the desktop had before us are remembered.
constexpr char kShellKey[] = "SOFTWARE\\Vantrel\\Tunebay\\Shell";
constexpr char kPreviousAudio[] = "PreviousAudioCdHandler";
constexpr char kPreviousTrack[] = "PreviousTrackHandler";

std::string Utf8(const QString& text) { return text.toStdString(); }

QString ConfigHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }
QString MimeAppsPath() { return QDir(ConfigHome()).filePath(QStringLiteral("mimeapps.list")); }
QString AutostartPath() { return QDir(ConfigHome()).filePath(QStringLiteral("autostart/tunebay.desktop")); }
QString UserEntryPath(const QString& id) {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("applications/") + id);
}

// The first entry of a default-application list ("a.desktop;b.desktop;").
QString FirstEntry(const QString& list) { return list.section(u';', 0, 0).trimmed(); }

QString DefaultFor(const CKeyFile& apps, const char* type) {
  return FirstEntry(apps.Value(kDefaults, QString::fromLatin1(type)));
}

// The Exec line of a desktop entry by id, from the user's and the system's
// data folders; empty when none is readable.
QString ExecOfEntry(const QString& id) {
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    CKeyFile entry;
    if (entry.Read(QDir(data).filePath(QStringLiteral("applications/") + id)) == CKeyFile::Load::kRead) {
      return entry.Value(kEntryGroup, QStringLiteral("Exec"));
    }
  }
  return {};
}

QString ExecLine(const QStringList& program, const QString& switches, const QString& field_code) {
  QStringList words;
  for (const QString& word : program) words << QuoteExecArgument(word);
  if (!switches.isEmpty()) words << switches;
  if (!field_code.isEmpty()) words << field_code;
  return words.join(u' ');
}

QByteArray HandlerEntryText(const QString& exec, const QString& mime_types) {
  CKeyFile entry;
  entry.SetValue(kEntryGroup, QStringLiteral("Type"), QStringLiteral("Application"));
  entry.SetValue(kEntryGroup, QStringLiteral("Name"), QStringLiteral("Tunebay"));
  entry.SetValue(kEntryGroup, QStringLiteral("Comment"), QStringLiteral("Play audio CDs from the tray"));
  entry.SetValue(kEntryGroup, QStringLiteral("Icon"), QStringLiteral("tunebay"));
  entry.SetValue(kEntryGroup, QStringLiteral("Exec"), exec);
  entry.SetValue(kEntryGroup, QStringLiteral("MimeType"), mime_types);
  entry.SetValue(kEntryGroup, QStringLiteral("NoDisplay"), QStringLiteral("true"));
  return entry.Text();
}

// The registry's form of a command: "\"%s\" /autorun \"%1\"".
QString RegistryCommand(const QString& program, const QString& switches) {
  QString command = u'"' + program + u'"';
  if (!switches.isEmpty()) command += u' ' + switches;
  return command + QStringLiteral(" \"%1\"");
}

QString OurAudioExec() { return ExecLine({ShellProgramPath()}, QStringLiteral("/autorun"), QStringLiteral("%u")); }
QString OurTrackExec() { return ExecLine({ShellProgramPath()}, QStringLiteral("/nologo"), QStringLiteral("%u")); }

bool AutoplayWanted() {
  std::string verb;
  return reg::GetString(reg::Hive::ClassesRoot, kAudioShell, "", &verb) != S_OK || !verb.empty();
}

// What one registration writes: the handler entries for each type, their
// commands in the registry form, and our own entries to create first.
struct Handlers {
  QString audio_entry, track_entry;
  QString audio_command, track_command;
  QList<QPair<QString, QByteArray>> own_entries;
};

int WriteRegistration(const Handlers& handlers, CKeyFile* apps) {
  for (const auto& [id, text] : handlers.own_entries) {
    if (int error = WriteFileAtomically(UserEntryPath(id), text)) return error;
  }
  const bool autoplay = AutoplayWanted();
  const QString audio_type = QString::fromLatin1(kAudioCdContentType);
  const QString track_type = QString::fromLatin1(kTrackAddressType);
  if (handlers.audio_entry.isEmpty() || !autoplay) apps->Remove(kDefaults, audio_type);
  else apps->SetValue(kDefaults, audio_type, handlers.audio_entry + u';');
  if (handlers.track_entry.isEmpty()) apps->Remove(kDefaults, track_type);
  else apps->SetValue(kDefaults, track_type, handlers.track_entry + u';');
  if (int error = WriteFileAtomically(MimeAppsPath(), apps->Text())) return error;

  reg::WriteBatch batch(reg::Hive::ClassesRoot);
  batch.SetString(kAudioShell, "", autoplay ? "play" : "");
  batch.SetString(kAudioVerb, "", "&Play");
  batch.SetString(kAudioVerb, "DesktopEntry", Utf8(handlers.audio_entry));
  batch.SetString(kAudioCommand, "", Utf8(handlers.audio_command));
  batch.SetString(kTrackVerb, "", "&Play");
  batch.SetString(kTrackVerb, "DesktopEntry", Utf8(handlers.track_entry));
  batch.SetString(kTrackCommand, "", Utf8(handlers.track_command));
  return batch.Commit() == S_OK ? 0 : EIO;
}

void WriteIcons() {
  const std::string icon = Utf8(ShellProgramPath()) + ",14";
  reg::WriteBatch batch(reg::Hive::ClassesRoot);
  batch.SetString("AudioCD\\DefaultIcon", "", icon);
  batch.SetString("cdafile\\DefaultIcon", "", icon);
  batch.Commit();
}

// Remembers the handlers the desktop has now unless they are ours, so that
// kind 1 can give the discs back to them.
void RememberPreviousHandlers(const CKeyFile& apps) {
  const auto remember = [](const QString& entry, const char* name) {
    if (entry.isEmpty() || entry.startsWith(QStringLiteral("vantrel-tunebay-"))) return;
    reg::SetString(reg::Hive::CurrentUser, kShellKey, name, Utf8(entry));
  };
  remember(DefaultFor(apps, kAudioCdContentType), kPreviousAudio);
  remember(DefaultFor(apps, kTrackAddressType), kPreviousTrack);
}

QString Remembered(const char* name) {
  std::string entry;
  reg::GetString(reg::Hive::CurrentUser, kShellKey, name, &entry);
  return QString::fromStdString(entry);
}

bool HasControlCharacter(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  }
  return false;
}

// Handlers for kind 2: a desktop entry named by id, or a program (a file
// name, spaces and all, or a command line) wrapped in an entry of ours.
bool OtherHandlers(const QString& other, Handlers* handlers) {
  const QString text = other.trimmed();
  if (text.isEmpty() || HasControlCharacter(text)) return false;
  if (text.endsWith(QStringLiteral(".desktop")) && !text.contains(u'/')) {
    handlers->audio_entry = handlers->track_entry = text;
    handlers->audio_command = handlers->track_command = ExecOfEntry(text);
    return true;
  }
  const QStringList program = QFileInfo(text).isFile() ? QStringList{text} : QProcess::splitCommand(text);
  if (program.isEmpty()) return false;
  const QString exec = ExecLine(program, {}, QStringLiteral("%u"));
  handlers->audio_entry = handlers->track_entry = QString::fromLatin1(kOtherPlayerEntry);
  handlers->audio_command = handlers->track_command = RegistryCommand(text, {});
  handlers->own_entries << qMakePair(handlers->audio_entry,
                                     HandlerEntryText(exec, QStringLiteral("%1;%2;").arg(kAudioCdContentType, kTrackAddressType)));
  return true;
}

Handlers OurHandlers() {
  Handlers handlers;
  handlers.audio_entry = QString::fromLatin1(kAudioCdEntry);
  handlers.track_entry = QString::fromLatin1(kTrackEntry);
  handlers.audio_command = RegistryCommand(ShellProgramPath(), QStringLiteral("/autorun"));
  handlers.track_command = RegistryCommand(ShellProgramPath(), QStringLiteral("/nologo"));
  handlers.own_entries << qMakePair(handlers.audio_entry,
                                    HandlerEntryText(OurAudioExec(), QString::fromLatin1(kAudioCdContentType) + u';'))
                       << qMakePair(handlers.track_entry,
                                    HandlerEntryText(OurTrackExec(), QString::fromLatin1(kTrackAddressType) + u';'));
  return handlers;
}

Handlers PreviousHandlers() {
  Handlers handlers;
  handlers.audio_entry = Remembered(kPreviousAudio);
  handlers.track_entry = Remembered(kPreviousTrack);
  handlers.audio_command = ExecOfEntry(handlers.audio_entry);
  handlers.track_command = ExecOfEntry(handlers.track_entry);
  return handlers;
}

std::string RegistryText(reg::Hive hive, const char* key, const char* name) {
  std::string text;
  return reg::GetString(hive, key, name, &text) == S_OK ? text : std::string();
}

}  // namespace

QString ShellProgramPath() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString QuoteExecArgument(const QString& argument) {
  static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  QString text = argument;
  text.replace(u'%', QStringLiteral("%%"));
  bool needs_quotes = text.isEmpty();
  for (QChar c : text) needs_quotes = needs_quotes || kReserved.contains(c);
  if (!needs_quotes) return text;
  QString quoted = QStringLiteral("\"");
  for (QChar c : text) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  return quoted + u'"';
}

bool IsAudioCdAutoplaySet() {
  CKeyFile apps;
  if (apps.Read(MimeAppsPath()) != CKeyFile::Load::kRead) return false;
  return !DefaultFor(apps, kAudioCdContentType).isEmpty();
}

int SetAudioCdAutoplay(bool on) {
  CKeyFile apps;
  if (apps.Read(MimeAppsPath()) == CKeyFile::Load::kUnreadable) return EACCES;
  const QString type = QString::fromLatin1(kAudioCdContentType);
  const QString handler = QString::fromStdString(RegistryText(reg::Hive::ClassesRoot, kAudioVerb, "DesktopEntry"));
  if (on && !handler.isEmpty()) apps.SetValue(kDefaults, type, handler + u';');
  else if (!on) apps.Remove(kDefaults, type);
  if (int error = WriteFileAtomically(MimeAppsPath(), apps.Text())) return error;
  return reg::SetString(reg::Hive::ClassesRoot, kAudioShell, "", on ? "play" : "") == S_OK ? 0 : EIO;
}

bool IsDefaultCdPlayer() {
  CKeyFile apps;
  if (apps.Read(MimeAppsPath()) != CKeyFile::Load::kRead) return false;
  const QString audio = DefaultFor(apps, kAudioCdContentType);
  const bool audio_ours = audio == QLatin1String(kAudioCdEntry) || (audio.isEmpty() && !AutoplayWanted());
  const bool track_ours = DefaultFor(apps, kTrackAddressType) == QLatin1String(kTrackEntry);
  if (!audio_ours || !track_ours) return false;
  if (ExecOfEntry(QString::fromLatin1(kAudioCdEntry)) != OurAudioExec()) return false;
  if (ExecOfEntry(QString::fromLatin1(kTrackEntry)) != OurTrackExec()) return false;
  const Handlers ours = OurHandlers();
  return RegistryText(reg::Hive::ClassesRoot, kAudioCommand, "") == Utf8(ours.audio_command) &&
         RegistryText(reg::Hive::ClassesRoot, kTrackCommand, "") == Utf8(ours.track_command);
}

int RegisterPlayCommands(int kind, const QString& other) {
  CKeyFile apps;
  if (apps.Read(MimeAppsPath()) == CKeyFile::Load::kUnreadable) return EACCES;
  Handlers handlers;
  if (kind == kPlayerOther && !OtherHandlers(other, &handlers)) return EINVAL;
  WriteIcons();
  switch (kind) {
    case kPlayerThisProgram: handlers = OurHandlers(); break;
    case kPlayerPrevious: handlers = PreviousHandlers(); break;
    case kPlayerOther: break;
    default: return 0;
  }
  RememberPreviousHandlers(apps);
  return WriteRegistration(handlers, &apps);
}

bool IsAutoStartEnabled() {
  CKeyFile entry;
  if (entry.Read(AutostartPath()) != CKeyFile::Load::kRead) return false;
  if (entry.Value(kEntryGroup, QStringLiteral("Exec")).isEmpty()) return false;
  return entry.Value(kEntryGroup, QStringLiteral("Hidden")) != QLatin1String("true") &&
         entry.Value(kEntryGroup, QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

int EnableAutoStart(bool on, const QStringList& arguments) {
  const QString path = AutostartPath();
  if (!on) {
    // A link is removed, not the file it points to.
    if ((QFileInfo(path).exists() || QFileInfo(path).isSymLink()) && !QFile::remove(path)) return EACCES;
    reg::DeleteValue(reg::Hive::CurrentUser, kRunKey, kRunValue);
    return 0;
  }
  CKeyFile entry;
  entry.SetValue(kEntryGroup, QStringLiteral("Type"), QStringLiteral("Application"));
  entry.SetValue(kEntryGroup, QStringLiteral("Name"), QStringLiteral("Tunebay"));
  entry.SetValue(kEntryGroup, QStringLiteral("Comment"), QStringLiteral("Start the tray CD player at log-on"));
  entry.SetValue(kEntryGroup, QStringLiteral("Icon"), QStringLiteral("tunebay"));
  QString switches = QStringLiteral("/nologo");
  for (const QString& argument : arguments) switches += u' ' + QuoteExecArgument(argument);
  entry.SetValue(kEntryGroup, QStringLiteral("Exec"), ExecLine({ShellProgramPath()}, switches, {}));
  entry.SetValue(kEntryGroup, QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true"));
  if (int error = WriteFileAtomically(path, entry.Text())) return error;
  const std::string command = '"' + Utf8(ShellProgramPath()) + "\" " + Utf8(switches);
  const HRESULT hr = reg::SetString(reg::Hive::CurrentUser, kRunKey, kRunValue, command);
  return hr == S_OK ? 0 : static_cast<int>(hr);
}

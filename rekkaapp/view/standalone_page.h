// "View in Browser": the page shown, written with its pictures to a private
// folder so that the desktop's web browser can open it. Pictures named by
// "file:" addresses are copied beside the page and the page refers to the
// copies; catalogue links stay as they are.
#pragma once

#include <QByteArray>
#include <QString>

namespace rekkaapp {

// Writes dir/page.html (and the pictures); *written receives its path.
bool WriteStandalonePage(const QByteArray& html, const QString& dir, QString* written);

}  // namespace rekkaapp

#pragma once
// Pictures of windows for looking at them: saved only when WQP_DIALOG_SHOTS names a folder.

#include <QDir>
#include <QWidget>

inline void saveShot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("WQP_DIALOG_SHOTS");
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

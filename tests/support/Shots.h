#pragma once
// Pictures of windows for looking at them: saved only when the environment variable (by default
// WQP_DIALOG_SHOTS) names a folder.

#include <QDir>
#include <QWidget>

inline void saveShot(QWidget* window, const QString& name, const char* variable = "WQP_DIALOG_SHOTS")
{
    const QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

#pragma once

#include <QString>

#include <vector>

// The editor's text seen as lines, indexed from 0. Lines are separated by line breaks; a text
// that ends with a line break has an empty last line after it, and an empty text is one empty
// line. Every operation addresses the text's own lines and treats an index past the end
// gracefully, so callers never need to check bounds first.
class ProjectText
{
public:
    ProjectText() = default; // the empty text
    // Splits at CR LF, lone LF and lone CR alike. A QString is shared rather than copied.
    explicit ProjectText(QStringView text);
    explicit ProjectText(const QString &text);

    // The whole text, lines joined with CR LF.
    QString text() const;
    void setText(QStringView text);
    void setText(const QString &text);

    // Number of lines, not counting an empty last line (so the empty text has 0).
    qsizetype lineCount() const;
    // The line without its break; empty for an index past the last line.
    QString line(qsizetype i) const;
    // The same as a view, valid until the text is next changed.
    QStringView lineView(qsizetype i) const;
    // Whether line i exists: one of the counted lines, or the empty last line after a final
    // line break, which replaceLine can still fill.
    bool hasLine(qsizetype i) const;
    // Replaces the characters of line i; nothing past the last line. The empty last line of a
    // text that ends with a line break can be replaced.
    void replaceLine(qsizetype i, const QString &text);
    // Removes line i with the break that ends it; of the last line only the characters go.
    // Nothing past the last line.
    void deleteLine(qsizetype i);
    // Removes `count` lines from i on, each as deleteLine would, in one step.
    void deleteLines(qsizetype i, qsizetype count);
    // Makes `text` line i, moving line i and those after it down; appends at the end when i is
    // the number of lines held (the empty last line included).
    void insertLine(qsizetype i, const QString &text);

    // Equal when the lines are, however each text came by them.
    bool operator==(const ProjectText &other) const;

private:
    void adopt(QString source);
    QStringView store(const QString &line);

    // The lines are views: into the text as it was given, which is never changed, or into a
    // line stored by replaceLine or insertLine. A project of many thousand lines then costs one
    // allocation instead of one per line. Never empty: the last view is the text after the last
    // break.
    QString m_source;
    std::vector<QString> m_stored; // never changed once stored, so views into them stay valid
    qsizetype m_storedChars = 0;
    std::vector<QStringView> m_lines = std::vector<QStringView>(1);
};

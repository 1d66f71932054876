#include "projecttext.h"

#include <algorithm>

ProjectText::ProjectText(QStringView text)
{
    setText(text);
}

ProjectText::ProjectText(const QString &text)
{
    setText(text);
}

void ProjectText::setText(QStringView text)
{
    // A copy first: the view may point into this very text.
    adopt(text.toString());
}

void ProjectText::setText(const QString &text)
{
    adopt(text);
}

void ProjectText::adopt(QString source)
{
    std::vector<QStringView> lines;
    // Drop the stored lines only at the end: `source` may have been made from one of them.
    std::vector<QString> stored;
    std::swap(stored, m_stored);
    m_source = std::move(source);
    m_storedChars = 0;
    const char16_t *chars =
            m_source.isEmpty() ? u"" : reinterpret_cast<const char16_t *>(m_source.utf16());
    const qsizetype size = m_source.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        // Almost every character is above CR: one comparison lets it pass.
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        lines.emplace_back(chars + start, i - start);
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.emplace_back(chars + start, size - start);
    m_lines = std::move(lines);
}

QString ProjectText::text() const
{
    qsizetype size = 2 * (qsizetype(m_lines.size()) - 1);
    for (const QStringView line : m_lines)
        size += line.size();
    QString text(size, Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(text.data());
    bool firstLine = true;
    for (const QStringView line : m_lines) {
        if (!firstLine)
            to = std::copy_n(u"\r\n", 2, to);
        firstLine = false;
        to = std::copy(line.utf16(), line.utf16() + line.size(), to);
    }
    return text;
}

qsizetype ProjectText::lineCount() const
{
    const qsizetype size = qsizetype(m_lines.size());
    return m_lines.back().isEmpty() ? size - 1 : size;
}

QString ProjectText::line(qsizetype i) const
{
    return lineView(i).toString();
}

QStringView ProjectText::lineView(qsizetype i) const
{
    return i >= 0 && i < qsizetype(m_lines.size()) ? m_lines[std::size_t(i)] : QStringView();
}

bool ProjectText::hasLine(qsizetype i) const
{
    return i >= 0 && i < qsizetype(m_lines.size());
}

QStringView ProjectText::store(const QString &line)
{
    // Replaced lines are kept until the text is set again; should they come to outweigh the
    // text itself, the whole is laid out afresh so that memory stays bounded.
    if (m_storedChars > 2 * m_source.size() + 4096)
        setText(text());
    m_storedChars += line.size();
    m_stored.push_back(line);
    return m_stored.back();
}

void ProjectText::replaceLine(qsizetype i, const QString &text)
{
    if (i >= 0 && i < qsizetype(m_lines.size())) {
        const QStringView stored = store(text);
        m_lines[std::size_t(i)] = stored;
    }
}

void ProjectText::deleteLine(qsizetype i)
{
    deleteLines(i, 1);
}

void ProjectText::deleteLines(qsizetype i, qsizetype count)
{
    const qsizetype size = qsizetype(m_lines.size());
    if (i < 0 || count <= 0 || i >= size)
        return;
    const qsizetype last = size - 1;
    if (i + count > last) {
        // The run reaches the last line, which has no break of its own to lose.
        m_lines[std::size_t(last)] = QStringView();
        count = last - i;
    }
    m_lines.erase(m_lines.begin() + i, m_lines.begin() + i + count);
}

void ProjectText::insertLine(qsizetype i, const QString &text)
{
    if (i >= 0 && i <= qsizetype(m_lines.size())) {
        const QStringView stored = store(text);
        m_lines.insert(m_lines.begin() + i, stored);
    }
}

bool ProjectText::operator==(const ProjectText &other) const
{
    return m_lines.size() == other.m_lines.size()
            && std::equal(m_lines.begin(), m_lines.end(), other.m_lines.begin());
}

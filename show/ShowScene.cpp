/*
 * Holds the scene constructor and the small text helpers for scene ids and typed titles.
 */
#include "ShowScene.h"

ShowScene::ShowScene(const QString &name, const QString &icon, int color, std::optional<quint16> program,
                     const QMap<int, quint16> &aux, SceneTransition transition, const QUuid &id)
    : id(id), name(name), icon(icon), color(color), program(program), aux(aux), transition(transition)
{}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString trimBlanks(const QString &text)
{
    // Text of nothing but blanks moves `a` to the end, so the result is empty.
    qsizetype a = 0, b = text.size();
    while (a < b && (text.at(a) == u' ' || text.at(a) == u'\t'))
        ++a;
    while (b > a && (text.at(b - 1) == u' ' || text.at(b - 1) == u'\t'))
        --b;
    return text.mid(a, b - a);
}

bool onlyBlanks(const QString &text)
{
    // An empty text counts as blank too, and so does a no-break space, which trimBlanks() would
    // keep.
    for (QChar c : text)
        if (c != u'\t' && c.category() != QChar::Separator_Space)
            return false;
    return true;
}

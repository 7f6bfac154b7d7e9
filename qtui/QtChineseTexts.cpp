/*
 * Installs Qt's own Chinese (China) qtbase catalogue from Qt's translations folder for this
 * object's lifetime and removes it on destruction; the translator is kept, and Loaded reports
 * true, only when both loading and installing succeed.
 */
#include "qtui/QtChineseTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tolvaren {

QtChineseTexts::QtChineseTexts() {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  if (QCoreApplication::installTranslator(translator.get())) translator_ = std::move(translator);
}

QtChineseTexts::~QtChineseTexts() {
  if (translator_) QCoreApplication::removeTranslator(translator_.get());
}

}  // namespace tolvaren

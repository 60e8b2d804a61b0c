#include "platform/InterfaceText.h"

#include <QCoreApplication>

namespace text {

QString TrQ(const char* korean) { return QCoreApplication::translate(kContext, korean); }

std::string Tr(const char* korean) { return TrQ(korean).toStdString(); }

}  // namespace text

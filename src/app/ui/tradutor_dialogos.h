#pragma once
// The Portuguese captions of the standard dialogs (TFuncoesIFood::TraduzirMsgDialog), applied to Qt's
// own button texts: installed once at start, every message box and input box shows "&Sim", "&Não",
// "Cancelar" … instead of the English captions.
#include <QString>
#include <QTranslator>
#include <string_view>

namespace pedivia {

class TTradutorDialogos : public QTranslator {
    Q_OBJECT
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* contexto, const char* texto, const char* desambiguacao = nullptr,
                      int n = -1) const override;
};

// The Portuguese caption of an English one of the table; the English one when the table lacks it. The
// ampersand of the keyboard accelerator is ignored in the comparison when there is no exact match.
QString LegendaDialogo(std::string_view ingles);

}  // namespace pedivia

/*
 * Defines the hand-over records, the print grids and the hand-over values; the sizes start at 0
 * and ScaleRate at 1 until the main window's first show sets them.
 */
#include "u_data_handover.h"

Tspbase CurSpbase;
Tpeople CurPeople;
StringGrid PrintMaster;
StringGrid PrintDetail;

QString CurId;
QString DocType;
QString PeopleType;
QString MoneyType;
QPointer<QObject> MainWindow;
QStringList HelpList;
int MainWidth = 0;
int MainHeight = 0;
int PageWidth = 0;
int PageHeight = 0;
double ScaleRate = 1;
int JsonsetPage = 0;
QString PrintModule;
QString PrintRid;
QString PrintRinfo;
int PrintRecNo = 0;

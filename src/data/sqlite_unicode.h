#pragma once

class QSqlDatabase;

// SQLite's own upper() folds ASCII only; replaces it on this connection with
// one that folds every letter ("café" -> "CAFÉ"), so name searches behave as
// on the store's servers.
void instalarUpperUnicode(QSqlDatabase &db);

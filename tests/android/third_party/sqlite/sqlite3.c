/* Stands in for the SQLite amalgamation, which the check never compiles. */

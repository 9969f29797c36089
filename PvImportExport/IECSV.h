#pragma once
// The CSV files of one data kind: the export writes them, the import reads
// them back into new items of the PC store. One file format serves both: a
// header row of the kind's column titles, then one row per item.
#include "PvImportExport/CsvGrammar.h"
#include "PvImportExport/IEProgress.h"
#include "PvImportExport/PvImportExportApi.h"

#include <list>
#include <string>

class CIEController;

// The data kinds, as the wizard's category list numbers them.
enum IECATEGORY : int {
    IECATEGORY_PHONEBOOK = 0,
    IECATEGORY_SMS = 1,
    IECATEGORY_ANNIVERSARY = 2,
    IECATEGORY_SCHEDULE = 3,
    IECATEGORY_TODO = 4,
    IECATEGORY_RESERVEDCALL = 5,
};

class PVIMPORTEXPORT_API CIECSV {
public:
    // The columns an import looks for; a position of -1 means the file has none.
    enum Column {
        ColName, ColNumber, ColHome, ColOffice, ColFax, ColOther, ColEmail, ColURL, ColMemo,
        ColSmsType, ColDate, ColMessage, ColKind, ColAlarmFlag, ColAlarmTime, ColSubject,
        ColTodoEnable, ColTodoState, ColTodoLevel, ColTodoUntilState, ColTodoDoneDate,
        ColumnCount,
    };

    CIECSV();
    virtual ~CIECSV();
    CIECSV(const CIECSV&) = delete;
    CIECSV& operator=(const CIECSV&) = delete;

    void SetIEControllerPtr(CIEController* controller) { m_controller = controller; }

    // Writes the controller's kind to its path; failures are told to the user.
    void CSVExport();

    // Reads the controller's path from a cleared state: the header, the
    // mapping and, when a column was found, the rows. The wizard reads the
    // flags, the header names and the rows afterwards.
    void CSVImport();
    // One new PC item of the controller's kind per row, with the progress
    // window; the rows are used up. The user is told how many were saved.
    void SaveImportedData();

    const csv::Row& GetHeaderNames() const { return m_header; }
    const std::list<csv::Row>& GetRows() const { return m_rows; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    bool IsMapped() const { return m_mapped; }
    bool IsNoData() const { return m_noData; }
    bool IsWidthError() const { return m_width; }
    // The file could not be read at all (the user has been told).
    bool IsUnreadable() const { return m_unreadable; }
    int GetColumnPosition(Column column) const { return m_pos[column]; }
    // What the last SaveImportedData did.
    ieimport::Tally GetLastTally() const { return m_tally; }

    // The steps of CSVImport.
    bool FillBuffer();
    int ParseHeader();
    void ParseContents(int start);
    void IsInvalidHeader();
    int IsExistHeader(const std::string& title) const { return csv::FindTitle(m_header, title); }

private:
    void Clear();
    void ExPhonebook();
    void ExSMS();
    void ExOrganizer(int category);
    void ImportRows(int category);
    void MapByTextIds(const std::initializer_list<std::pair<Column, unsigned>>& columns);
    void MapPhonebook();

    CIEController* m_controller = nullptr;
    std::string m_text;
    csv::Row m_header;
    std::list<csv::Row> m_rows;
    int m_pos[ColumnCount];
    bool m_mapped = false;
    bool m_noData = false;
    bool m_width = false;
    bool m_unreadable = false;
    ieimport::Tally m_tally;
};

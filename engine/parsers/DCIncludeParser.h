#pragma once
// The parser the compiler uses: include directives open their files and the
// included text is scanned in place, returning to the including text at its
// end. Include buffers opened or closed inside a look-ahead are undone when
// the look-ahead is popped.
#include "engine/parsers/ModuleParser.h"
#include <QIODevice>
#include <functional>

namespace vel {

class TDCIncludeParser;

class TDCIncludeTokenData : public TTokenData {
public:
    struct TOperation {
        std::unique_ptr<QString> Data;  // the buffer a soRelease holds; none for soAdd
        TDCStoreOperation Operation;
        TTokenData *LeftRecord = nullptr;  // the soft record a soRelease left
    };

    void AddOperation(std::unique_ptr<QString> data, TDCStoreOperation operation, TTokenData *leftRecord = nullptr);
    const std::vector<TOperation> &Operations() const { return FOperations; }
    void ProcessSinglePop(TCustomDCParser &parser) override;

private:
    std::vector<TOperation> FOperations;
};

class TDCIncludeParser : public TModuleParser {
    VEL_CLASS(TDCIncludeParser, TModuleParser)
public:
    // (var file name, var consider empty): called when an include file is not found.
    using TDCFileConfirm = std::function<void(QString &fileName, bool &considerEmpty)>;

    explicit TDCIncludeParser(TComponent *owner = nullptr);
    ~TDCIncludeParser() override;

    QString ParsedFileName;
    TDCFileConfirm OnFileConfirm;
    QStringList &UnitPaths() { return FUnitPaths; }
    const QStringList &UnitPaths() const { return FUnitPaths; }
    // Every include (true) or resource (false) file found, upper-cased.
    const TSortedStrings<bool> &InclFiles() const { return FInclFiles; }
    int IncludeBufferCount() const { return int(FIncludeBuffers.size()); }

    qint32 NextToken() override;
    void ParseIncludeFile(const QString &name, bool isInclude) override;
    void AddIncludeFile(const QString &fileName, bool isInclude);
    void AddIncludeStream(QIODevice &stream);
    bool PopIncludeStream();
    void StoreOperation(std::unique_ptr<QString> data, TDCStoreOperation operation, TTokenData *leftRecord = nullptr);
    virtual void DoFileConfirm(QString &fileName, bool &considerEmpty);
    virtual QString GetParsedFileName() const { return ParsedFileName; }
    void LoadUnitPaths(const QString &text);

protected:
    std::unique_ptr<TTokenData> CreateTokenData() const override;

private:
    friend class TDCIncludeTokenData;
    bool TryInclude(const QString &name, bool isInclude);
    bool TryCandidate(const QString &candidate, bool isInclude);

    QStringList FUnitPaths;
    TSortedStrings<bool> FInclFiles;
    std::vector<std::unique_ptr<QString>> FIncludeBuffers;
};

} // namespace vel

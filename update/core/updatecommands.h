#pragma once

// Names of the update commands, their arguments and result codes, shared by
// the update client, the update server and publishing peers.
namespace zvupdate {

inline constexpr char cmdGetListUpdates[] = "cGetListUpdates";
inline constexpr char cmdGetUpdate[] = "cGetUpdate";
inline constexpr char cmdGetUpdateRsp[] = "cGetUpdateRsp";
inline constexpr char cmdGetUpdateRspConfirm[] = "cGetUpdateRspConfirm";
inline constexpr char cmdSetCurrentVersion[] = "cSetCurrentVersion";
inline constexpr char cmdGetServerProductsInfo[] = "cGetServerProductsInfo";

inline constexpr char argProductName[] = "aProductName";
inline constexpr char argComponentName[] = "aComponentName";
inline constexpr char argPlatformName[] = "aPlatformName";
inline constexpr char argArchitectureName[] = "aArchitectureName";
inline constexpr char argVersion[] = "aVersion";
inline constexpr char argThrowDown[] = "aThrowDown";
inline constexpr char argResultCode[] = "aResultCode";
inline constexpr char argResultText[] = "aResultText";
inline constexpr char argProductsInfo[] = "aProductsInfo";
inline constexpr char argFileName[] = "aFileName";
inline constexpr char argFileSize[] = "aFileSize";
inline constexpr char argBlockCount[] = "aBlockCount";
inline constexpr char argBlockDataSize[] = "aBlockDataSize";
inline constexpr char argBlockData[] = "aBlockData";
// The publishers' key on uploads and "cSetCurrentVersion".
inline constexpr char argPublisherKey[] = "aPublisherKey";
// The SHA-256 (hex) of the whole build: announced by the publisher with each
// upload block, offered by the server with the version and each download
// block.
inline constexpr char argFileDigest[] = "aFileDigest";

inline constexpr char resultSuccess[] = "aResultSuccess";
inline constexpr char resultProductNotFound[] = "aResultProductNotFound";
inline constexpr char resultProductComponentNotFound[] = "aResultProductComponentNotFound";
inline constexpr char resultComponentVersionNotFound[] = "aResultComponentVersionNotFound";
inline constexpr char resultBuildLocationNotFound[] = "aResultBuildLocationNotFound";
inline constexpr char resultBuildNotFound[] = "aResultBuildNotFound";
// An upload block that the server could not take (out of order, repeated,
// beyond the announced size, or not writable).
inline constexpr char resultBlockRefused[] = "aResultBlockRefused";
// A download asked for while the same peer's earlier one still runs or waits.
inline constexpr char resultDownloadBusy[] = "aResultDownloadBusy";
inline constexpr char textDownloadBusy[] = "Загрузка сборки уже выполняется: дождитесь её окончания";
// A download whose bytes are not those the server vouched for.
inline constexpr char textBuildNotVerified[] = "Загруженная сборка не совпадает с опубликованной";

inline constexpr char textProductNotFound[] = "Не найдена информация о продукте \"%1\"";
inline constexpr char textProductComponentNotFound[] = "Не найдена информация о компоненте \"%1\" продукта \"%2\"";
inline constexpr char textComponentVersionNotFound[] =
    "Не найдена информация о версии компонента \"%1\" продукта \"%2\" для %3 %4";
inline constexpr char textBuildLocationNotFound[] =
    "Не найдена информация о сборке компонента \"%1\" продукта \"%2\" для %3 %4 %5";
inline constexpr char textBuildNotFound[] = "Не найдена сборка компонента \"%1\" продукта \"%2\" для %3 %4 %5";
inline constexpr char textBlockRefused[] = "Блок %1 сборки компонента \"%2\" продукта \"%3\" не принят";

inline constexpr char typeMessage[] = "MSG";

// One block of a build transfer.
inline constexpr qint64 blockSize = 1048576;

} // namespace zvupdate

// "Сервис → Сравнение единиц измерения": the classifier of the units of
// measure goes to the platform's comparison procedure, whose dialog opens
// with it on both sides.
function businessLogic(operation, properties) {
    scriptHelper.getModule("businessLogicHelper").executeOperation("TableCompare", "procedure", "procedures",
                                                                   {"objectAlias": "ЕдиницыИзмерения"});
    return "SUCCESS";
}

// Hints and types of the script editor's simple-syntax help. Run from the
// file alone, or inside the form of an object opened silently for the
// request (then "objectOwner" and "findObject" are the form's).

function inForm() {
    return typeof objectOwner !== "undefined" && objectOwner !== null;
}

// A map of hints: the global names every script sees and, in a form, the
// names of the form's objects.
function getAllObjectProperties() {
    var hints = {
        "globals": ["scriptHelper", "objectHelper", "objectDataHelper", "objectGuiHelper",
                    "businessLogicHelper", "guiLogicHelper", "exportImportHelper"],
        "objects": []
    };
    if (inForm() && typeof objectOwner.getAllChildObjectNames === "function")
        hints.objects = objectOwner.getAllChildObjectNames();
    return hints;
}

// A list of the value types the editor offers.
function getSimpleSyntaxTypes() {
    return ["string", "integer", "float", "bool", "date", "datetime", "link", "list", "map"];
}

// Hides the form opened for the request; its GUI logic deletes it later.
function closeForm() {
    if (inForm() && typeof objectOwner.setVisible === "function")
        objectOwner.setVisible(false);
}

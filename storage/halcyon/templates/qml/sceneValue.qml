// A scene that keeps one value for its form: the form's "qmlData" reaches
// setValue and comes back from getValue; the text shows what it holds.
import QtQuick 2.15
import QtQuick.Layouts 1.15

Rectangle {
    id: root
    color: "#F6F6F6"
    property var value: null

    function setValue(v) {
        root.value = v;
    }
    function getValue() {
        return root.value;
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        Text {
            objectName: "caption"
            text: "Значение сцены"
            font.bold: true
        }
        Text {
            objectName: "shown"
            text: root.value === null ? "(нет)" : JSON.stringify(root.value)
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
    }
}
